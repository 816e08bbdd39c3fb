#pragma once

// The box a PostgreSQL server's wait shows after a second: «Ожидание сервера… N с» and
// «Прервать». The windows keep painting meanwhile; input goes only to the box. Installed
// once for the program (Database::setServerWaitPrompt).
void installServerWaitBox();
