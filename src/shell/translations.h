#pragma once

#include <QString>

// Russian throughout: Qt's own Russian translations (standard buttons "Отмена", "Да", "Нет", the
// texts of its standard dialogs) and Russian number and date forms of QLocale. Looks in the
// folder given, or in Qt's translations folder when it is empty. Returns false, and leaves Qt's
// English, when the translation file is not there.
bool installRussianTranslations(const QString& folder = QString());
