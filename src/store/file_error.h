#pragma once

#include <QString>

class QFileDevice;

enum class FileAccess { Read, Write };

// Why a file could not be read or written, in Russian words the user can act on
// ("по этому пути находится папка, а не файл", "нет прав на запись в папку …").
// Qt's own error texts are English system phrases; this looks at the path
// itself (missing folder, a folder in the file's place, rights) and otherwise
// names the kind of failure the device reports. Use it right after the failure.
QString fileErrorText(const QFileDevice& file, FileAccess access);
