/*
 * Turns a failed QFileDevice into a Russian reason the user can act on. fileErrorText first checks
 * the path on disk through QFileInfo, and falls back to kindText only when no path check explains
 * the failure; kindText maps the device's error() code to a phrase. The path checks depend on the
 * access: reads look for a missing, unreadable or non-regular file, and writes look for a missing
 * parent folder, a read-only existing file or an unwritable folder. Both steps read the current
 * file system and the device's last error, so the call belongs right after the failed operation.
 */
#include "store/file_error.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

namespace {

// Only OpenError is worded by access. NoError, FatalError and UnspecifiedError name no specific
// cause, so they fall through, like any unlisted value, to the generic text at the end.
QString kindText(QFileDevice::FileError error, FileAccess access) {
    switch (error) {
        case QFileDevice::ReadError:
            return QStringLiteral("ошибка чтения с диска");
        case QFileDevice::WriteError:
            return QStringLiteral("ошибка записи на диск (возможно, на нём нет места)");
        case QFileDevice::ResourceError:
            return QStringLiteral("не хватает места на диске или ресурсов системы");
        case QFileDevice::OpenError:
            return access == FileAccess::Read ? QStringLiteral("файл не открывается для чтения")
                                              : QStringLiteral("файл не открывается для записи");
        case QFileDevice::AbortError:
            return QStringLiteral("запись прервана");
        case QFileDevice::TimeOutError:
            return QStringLiteral("истекло время ожидания");
        case QFileDevice::RemoveError:
            return QStringLiteral("файл не удаляется");
        case QFileDevice::RenameError:
            return QStringLiteral("не удалось заменить файл новым (файл занят или нет прав)");
        case QFileDevice::PositionError:
            return QStringLiteral("ошибка перемещения по файлу");
        case QFileDevice::ResizeError:
            return QStringLiteral("не удалось изменить размер файла");
        case QFileDevice::PermissionsError:
            return QStringLiteral("нет прав доступа к файлу");
        case QFileDevice::CopyError:
            return QStringLiteral("файл не копируется");
        case QFileDevice::NoError:
        case QFileDevice::FatalError:
        case QFileDevice::UnspecifiedError:
            break;
    }
    return QStringLiteral("неизвестная ошибка");
}

}  // namespace

QString fileErrorText(const QFileDevice& file, FileAccess access) {
    const QFileInfo info(file.fileName());
    // This check comes before the access-specific tests. For a read, a folder would pass exists
    // and isReadable and would be reported only as not a regular file.
    if (info.isDir()) return QStringLiteral("по этому пути находится папка, а не файл");
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    if (access == FileAccess::Read) {
        if (!info.exists()) return QStringLiteral("файл не найден");
        if (!info.isReadable()) return QStringLiteral("нет прав на чтение файла");
        if (!info.isFile()) return QStringLiteral("это не обычный файл");
    } else {
        if (!QFileInfo(folder).isDir())
            return QStringLiteral("папка «%1» не существует").arg(folder);
        if (info.exists() && !info.isWritable())
            return QStringLiteral("файл защищён от записи (нет прав на запись)");
        if (!QFileInfo(folder).isWritable())
            return QStringLiteral("нет прав на запись в папку «%1»").arg(folder);
    }
    return kindText(file.error(), access);
}
