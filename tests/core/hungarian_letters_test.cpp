// Hungarian long ő and ű in every text the program shows or prints: the windows' forms, the
// print layouts and the sources of messages and captions. A text written with the Latin-1
// look-alikes õ and û reads wrong on screen and on paper.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList linesWithLookAlikes(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot be read")};
    static const QRegularExpression lookAlike(QStringLiteral("[õûÕÛ]"));
    QStringList found;
    int number = 0;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        ++number;
        if (line.contains(lookAlike))
            found << QString::number(number) + QStringLiteral(": ") + line.trimmed();
    }
    return found;
}

TEST(HungarianLetters, MendedFault_NoFormLayoutOrMessageSourceUsesTildeOOrCircumflexU)
{
    const QDir root(QStringLiteral(VARNOLT_SOURCE_DIR));
    // The name-day seed says in a comment which letters it gives back; it holds none in its data.
    const QStringList allowed{QStringLiteral("templates/nevnapok.sql")};
    int files = 0;
    for (const char* folder : {"app", "core", "invoicing", "reporting", "forms", "templates", "scripts"}) {
        QDirIterator it(root.filePath(QString::fromLatin1(folder)), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = root.relativeFilePath(file);
            static const QRegularExpression text(QStringLiteral("\\.(cpp|h|ui|lrf|xml|sql|sh)$"));
            if (allowed.contains(relative) || !relative.contains(text))
                continue;
            ++files;
            const QStringList found = linesWithLookAlikes(file);
            EXPECT_TRUE(found.isEmpty()) << relative.toStdString() << "\n  " << found.join(QStringLiteral("\n  ")).toStdString();
        }
    }
    EXPECT_GT(files, 100) << "the source folders were not found under " << VARNOLT_SOURCE_DIR;
}

} // namespace
