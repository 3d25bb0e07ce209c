// Every error type of the program through the one routine that turns an error into the
// user's text. Here because reporting sees them all: the database's, the report engine's,
// the exports' and the online client's.
#include "core/platform/ShowErrors.h"
#include "core/report/Layout.h"
#include "reporting/NavRequestBuilder.h"
#include "reporting/XmlFileWriter.h"
#include <gtest/gtest.h>
#include <clocale>
#include <functional>
#include <string>

namespace {

using platform::DbPrefix;
using platform::errorText;

struct ErrorCase {
    const char* name;
    std::function<void()> raise;
    bool own;              // an error of the program: caught as AppError
    QString withStatement; // errorText with each way of prefixing a database error
    QString always;
    QString never;
};

const QString accented = QStringLiteral("Érvénytelen ő és ű: ÁRVÍZTŰRŐ");
const QString prefixed = QStringLiteral("Adatbázis hiba: ") + accented;

const QList<ErrorCase>& errorCases()
{
    static const QList<ErrorCase> cases = {
        {"statement the database refused",
         [] { throw db::DbError(accented, QStringLiteral("UPDATE x SET y = 1")); },
         true,
         prefixed,
         prefixed,
         accented},
        {"database error the program raised", [] { throw db::DbError(accented); }, true, accented, prefixed, accented},
        {"layout", [] { throw report::LayoutError(accented); }, true, accented, accented, accented},
        {"export", [] { throw ExportError(accented); }, true, accented, accented, accented},
        {"online client", [] { throw NavError(accented); }, true, accented, accented, accented},
        {"other error with a UTF-8 text",
         [] { throw std::runtime_error(accented.toStdString()); },
         false,
         accented,
         accented,
         accented},
        {"other error without a text",
         [] { throw std::runtime_error(""); },
         false,
         platform::unknownErrorText(),
         platform::unknownErrorText(),
         platform::unknownErrorText()},
    };
    return cases;
}

// Restores the C library's locale when the test ends.
class CLocale {
public:
    CLocale() : saved_(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "C"); }
    ~CLocale() { std::setlocale(LC_ALL, saved_.c_str()); }

private:
    std::string saved_;
};

// Before, errorText read what() in the local encoding although every message is kept in
// UTF-8: under a non-UTF-8 locale the accented letters came out garbled.
TEST(ErrorTextTest, EveryErrorTypeReachesTheUserUnchangedAndWhatIsUtf8EvenUnderACLocale)
{
    const CLocale c;
    for (const ErrorCase& t : errorCases()) {
        SCOPED_TRACE(t.name);
        try {
            t.raise();
            FAIL() << "nothing thrown";
        } catch (const std::exception& e) {
            EXPECT_EQ(errorText(e), t.withStatement);
            EXPECT_EQ(errorText(e, DbPrefix::WithStatement), t.withStatement);
            EXPECT_EQ(errorText(e, DbPrefix::Always), t.always);
            EXPECT_EQ(errorText(e, DbPrefix::Never), t.never);
            const auto* own = dynamic_cast<const AppError*>(&e);
            EXPECT_EQ(own != nullptr, t.own) << "the catch blocks of the program's errors catch AppError";
            if (own) {
                EXPECT_EQ(QString::fromUtf8(e.what()), own->message());
            }
        }
    }
}

} // namespace
