/*
 * Menu commands on the number sequences: the year change, and the deletion of every document after
 * a backup, followed by the sequence setup dialog.
 */
#include "invoicing/ui/SequenceCommands.h"
#include "core/settings/Settings.h"
#include "core/backup/DataBackup.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "core/ui/BackupCommands.h"
#include "invoicing/NumberSequences.h"
#include "invoicing/ui/TFsorszamok_beallitasa.h"
#include <QStringList>

namespace sequence_commands {

// The settings' current year changes only after sequences::changeYear succeeds. On failure its
// error text is shown and the settings stay as they were.
void changeYear()
{
    if (!platform::dialogs().question(QStringLiteral("Valóban váltja az évet ?")))
        return;
    const auto out = sequences::changeYear(settings().telephelykod);
    if (!out.ok()) {
        platform::dialogs().warning(out.error);
        return;
    }
    settings().aktev = out.value;
    platform::dialogs().message(QStringLiteral("A következő év megnyitása befejeződött."));
}

// The steps run in order: confirm, back up, delete the documents, remove their exchange folders,
// then set up the sequences. A failed backup stops before anything is deleted.
void deleteDocuments(QWidget* parent)
{
    const QStringList question{
        QStringLiteral(" Valóban törli a bizonylatokat ?"),
        QStringLiteral("Ha ezt a pontot futtatja, véglegesen törlődnek a bizonylatai."),
        QStringLiteral(" "),
        QStringLiteral("Csak akkor válassza a YES gombot, ha eddig csak TESZTADATOKKAL dolgozott."),
        QStringLiteral("A törlés előtt a program adatmentést készít a \"mentes\" mappába, "
                       "amelyből az adatok visszatölthetők."),
    };
    if (!platform::dialogs().question(question.join(QLatin1Char('\n'))))
        return;
    // The documents go only once their backup (with the authority's replies) is safe.
    const QString name = backup::backupName(platform::clock().now());
    const auto saved =
        backup_commands::runJob(QStringLiteral("Adatmentés: ") + name, [&name] { return backup::startBackup(name); });
    if (!saved.ok) {
        platform::dialogs().error(QStringLiteral("A bizonylatok nem törlődtek, mert az adatmentés nem sikerült.\n")
                                  + saved.error);
        return;
    }
    // The list returned by the deletion decides which exchange folders are removed next.
    const QStringList removed = sequences::deleteAllDocuments();
    sequences::removeExchangeFolders(removed);
    {
        TFsorszamok_beallitasa dialog(parent);
        dialog.exec();
    }
    platform::dialogs().message(QStringLiteral("A törlés befejeződött."));
}

} // namespace sequence_commands
