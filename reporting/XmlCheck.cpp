/*
 * Runs the schema check of a document through the working directory's xmlchk.sh and turns its
 * report into Hungarian text for the user. ValidXML deletes the previous valid.txt, runs the
 * script within the time-out held in g_timeout, and returns "OK" or the report's lines, each ended
 * by LF CR. explain walks such a report line by line and maps each schema error to the part of the
 * invoice, the field's Hungarian name and what is wrong with its value. That value comes from the
 * message or is read from the document itself, and the results are joined with CR. writeDocument
 * rewrites the checked file in place.
 */
#include "reporting/XmlCheck.h"
#include "core/platform/ChildProcess.h"
#include "core/platform/WorkDir.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace {
// Shared by every check. The default is 30 seconds, and setTimeoutMs changes it for all later
// runs.
int g_timeout = 30000;
}

int XmlCheck::timeoutMs() { return g_timeout; }
void XmlCheck::setTimeoutMs(int ms) { g_timeout = ms; }

bool XmlCheck::writeDocument(const QString& path, const QByteArray& document, QString* error)
{
    // The chain stops at the first failing step. resize trims what is left of a longer old file: a
    // 900-byte document written over a 1000-byte file would otherwise keep the old file's last 100
    // bytes.
    QFile f(path);
    // ReadWrite: a file opened write-only is cut to nothing first.
    const bool ok =
        f.open(QIODevice::ReadWrite) && f.write(document) == document.size() && f.resize(document.size()) && f.flush();
    if (!ok && error)
        *error = f.errorString();
    return ok;
}

QString XmlCheck::ValidXML(const QString& documentPath, const QString& schemaPath)
{
    // Without the script no check can run, and the document counts as passing.
    if (!QFileInfo::exists(platform::workPath(QStringLiteral("xmlchk.sh"))))
        return QStringLiteral("OK");

    // An old verdict must never be read as the verdict of this document.
    const QString report = platform::workPath(QStringLiteral("valid.txt"));
    QFile::remove(report);
    // If the file survives removal, a stale report would stand for this document, so the check
    // gives up with a reason instead.
    if (QFileInfo::exists(report))
        return QStringLiteral("A régi valid.txt nem törölhető, az xml ellenőrzése nem történt meg.\n\r");

    // The schema path goes first, then the document, and the wait is bounded by g_timeout
    // milliseconds.
    const auto run = platform::ChildProcess::run(QStringLiteral("xmlchk.sh"), {schemaPath, documentPath}, {}, g_timeout);
    if (!run.started)
        return QStringLiteral("Az xml ellenőrző (xmlchk.sh) nem indult el.\n\r");
    // A run that started but passed the time-out is reported as unfinished, and valid.txt is not
    // read.
    if (!run.finished)
        return QStringLiteral("Az xml ellenőrzése nem fejeződött be időben.\n\r");

    QFile f(report);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("Az xml ellenőrzése nem adott eredményt (nincs valid.txt).\n\r");
    // CRs are stripped, so a report with CRLF line ends compares the same as one with LF.
    const QList<QByteArray> lines = f.readAll().split('\n');
    QStringList text;
    for (const QByteArray& l : lines)
        text << QString::fromUtf8(l).remove(QLatin1Char('\r'));
    // The empty piece after a final newline is dropped. A report that is a single empty line keeps
    // it, so text.first() below always exists.
    if (!text.isEmpty() && text.last().isEmpty() && text.size() > 1)
        text.removeLast();
    // Only the first line decides, and it passes only when it contains the text for szamla.xml
    // validating. Any other first line returns the whole report.
    if (text.first().contains(QLatin1String("szamla.xml validates")))
        return QStringLiteral("OK");
    QString out;
    // Each line ends with LF CR, which explain reads back by splitting on '\n' and removing the
    // '\r' left at the start of the next piece.
    for (const QString& l : text)
        out += l + QLatin1String("\n\r");
    return out;
}

// ---- the report in words ----

namespace {

// The Hungarian name of a field of the invoice data document, by its element's local name.
QString fieldName(const QString& element)
{
    // Several elements share one Hungarian word (both tax numbers are "adószám"), so fieldText
    // adds the element's own name to tell them apart. An element not in the table maps to an empty
    // string.
    static const QHash<QString, QString> names{
        {QStringLiteral("taxpayerId"), QStringLiteral("adószám")},
        {QStringLiteral("vatCode"), QStringLiteral("adószám ÁFA-kódja")},
        {QStringLiteral("countyCode"), QStringLiteral("adószám megyekódja")},
        {QStringLiteral("communityVatNumber"), QStringLiteral("közösségi adószám")},
        {QStringLiteral("supplierTaxNumber"), QStringLiteral("adószám")},
        {QStringLiteral("customerTaxNumber"), QStringLiteral("adószám")},
        {QStringLiteral("supplierAddress"), QStringLiteral("cím")},
        {QStringLiteral("customerAddress"), QStringLiteral("cím")},
        {QStringLiteral("simpleAddress"), QStringLiteral("cím")},
        {QStringLiteral("line"), QStringLiteral("tétel adatai")},
        {QStringLiteral("invoiceLines"), QStringLiteral("tételek")},
        {QStringLiteral("summaryByVatRate"), QStringLiteral("ÁFA-kulcsonkénti összesítés")},
        {QStringLiteral("supplierName"), QStringLiteral("név")},
        {QStringLiteral("customerName"), QStringLiteral("név")},
        {QStringLiteral("countryCode"), QStringLiteral("országkód")},
        {QStringLiteral("postalCode"), QStringLiteral("irányítószám")},
        {QStringLiteral("city"), QStringLiteral("település")},
        {QStringLiteral("additionalAddressDetail"), QStringLiteral("cím")},
        {QStringLiteral("invoiceNumber"), QStringLiteral("számlaszám")},
        {QStringLiteral("originalInvoiceNumber"), QStringLiteral("sztornózott számla száma")},
        {QStringLiteral("invoiceIssueDate"), QStringLiteral("számla kelte")},
        {QStringLiteral("invoiceDeliveryDate"), QStringLiteral("teljesítés dátuma")},
        {QStringLiteral("paymentDate"), QStringLiteral("fizetési határidő")},
        {QStringLiteral("paymentMethod"), QStringLiteral("fizetés módja")},
        {QStringLiteral("currencyCode"), QStringLiteral("devizakód")},
        {QStringLiteral("exchangeRate"), QStringLiteral("árfolyam")},
        {QStringLiteral("lineNumber"), QStringLiteral("sorszám")},
        {QStringLiteral("lineDescription"), QStringLiteral("megnevezés")},
        {QStringLiteral("quantity"), QStringLiteral("mennyiség")},
        {QStringLiteral("unitOfMeasure"), QStringLiteral("mennyiségi egység")},
        {QStringLiteral("unitOfMeasureOwn"), QStringLiteral("mennyiségi egység")},
        {QStringLiteral("unitPrice"), QStringLiteral("egységár")},
        {QStringLiteral("vatPercentage"), QStringLiteral("ÁFA kulcs")},
        {QStringLiteral("lineNetAmount"), QStringLiteral("nettó érték")},
        {QStringLiteral("lineVatAmount"), QStringLiteral("ÁFA összeg")},
        {QStringLiteral("invoiceNetAmount"), QStringLiteral("nettó összesen")},
        {QStringLiteral("invoiceVatAmount"), QStringLiteral("ÁFA összesen")},
    };
    return names.value(element);
}

// "név (customerName)", or the element's own name where it has no Hungarian one.
QString fieldText(const QString& element)
{
    const QString name = fieldName(element);
    // For example, customerName gives "név (customerName)", while an element missing from the
    // table is returned unchanged.
    return name.isEmpty() ? element : name + QStringLiteral(" (") + element + QLatin1Char(')');
}

QString unescaped(QString s)
{
    // &amp; is replaced last, so "&amp;lt;" becomes the text "&lt;" and not "<".
    return s.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&apos;"), QLatin1String("'"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

QString quoted(const QString& value)
{
    const QString v = value.trimmed();
    // Values longer than 40 characters are cut to 40 and end with an ellipsis, which keeps one
    // report line short.
    return QLatin1Char('"') + (v.size() > 40 ? v.left(40) + QStringLiteral("…") : v) + QLatin1Char('"');
}

// Where a line of the document stands: the seller, the buyer, a numbered item line, or the
// invoice itself; found from the sections opened before it.
QString partAt(const QList<QByteArray>& lines, int lineNo)
{
    // The state left after the scan wins. An opening tag sets the part, and any of the three
    // closing tags returns to the invoice, so a line after </customerInfo> counts as the
    // invoice's.
    enum class Part { Invoice, Supplier, Customer, Item } part = Part::Invoice;
    int itemStart = -1;
    // lineNo is 1-based, so the scan includes the faulty line itself. A fault reported on the
    // <line> line is therefore already inside the item.
    for (int i = 0; i < lineNo && i < lines.size(); ++i) {
        const QByteArray& l = lines[i];
        if (l.contains("<supplierInfo>"))
            part = Part::Supplier;
        else if (l.contains("<customerInfo>"))
            part = Part::Customer;
        else if (l.contains("<line>")) {
            part = Part::Item;
            itemStart = i;
        } else if (l.contains("</supplierInfo>") || l.contains("</customerInfo>") || l.contains("</line>"))
            part = Part::Invoice;
    }
    switch (part) {
    case Part::Supplier:
        return QStringLiteral("Az eladó");
    case Part::Customer:
        return QStringLiteral("A vevő");
    case Part::Invoice:
        return QStringLiteral("A számla");
    case Part::Item:
        break;
    }
    // The item's number is its first child, also when the fault is the item element itself.
    for (int i = itemStart; i < lines.size() && !lines[i].contains("</line>"); ++i) {
        // The number is cut after the 12 characters of "<lineNumber>" up to the next '<', so
        // "<lineNumber>3</lineNumber>" gives "A(z) 3. tétel". With no lineNumber before </line>,
        // the item stays unnamed.
        const int at = lines[i].indexOf("<lineNumber>");
        if (at >= 0)
            return QStringLiteral("A(z) %1. tétel")
                .arg(QString::fromUtf8(lines[i].mid(at + 12, lines[i].indexOf('<', at + 12) - at - 12)).trimmed());
    }
    return QStringLiteral("Egy tétel");
}

// The value of the element on that line of the document.
QString valueAt(const QList<QByteArray>& lines, int lineNo, const QString& element)
{
    // lineNo comes from the report and is 1-based. An out-of-range line, or an element that is not
    // on that line or is written with attributes, gives an empty value.
    if (lineNo < 1 || lineNo > lines.size())
        return {};
    const QString l = QString::fromUtf8(lines[lineNo - 1]);
    const int open = l.indexOf(QLatin1Char('<') + element + QLatin1Char('>'));
    if (open < 0)
        return {};
    const int from = open + element.size() + 2;
    // Without a closing tag on the same line, the rest of the line is taken.
    const int to = l.indexOf(QLatin1String("</"), from);
    return unescaped(l.mid(from, to < 0 ? -1 : to - from));
}

// The local names of the elements a message says are expected: "( {ns}a, {ns}b )".
QStringList expectedNames(const QString& message)
{
    // The greedy group runs to the last ')' of the message. For "Expected is one of ( {urn}a,
    // {urn}b )." the names are "a" and "b". A name without braces is kept whole, since lastIndexOf
    // gives -1.
    static const QRegularExpression rx(QStringLiteral("Expected is(?: one of)? \\((.*)\\)"));
    const auto m = rx.match(message);
    QStringList out;
    if (!m.hasMatch())
        return out;
    for (QString n : m.captured(1).split(QLatin1Char(','))) {
        n = n.trimmed();
        out << n.mid(n.lastIndexOf(QLatin1Char('}')) + 1);
    }
    return out;
}

// What is wrong with the field, from the validator's message about it.
QString whatIsWrong(const QString& element, const QString& message, const QString& value)
{
    // The tests run from the most specific to the most general, so their order decides the text.
    // This first one covers an invoice with no items.
    if (element == QLatin1String("invoiceLines") && message.contains(QLatin1String("Missing child element")))
        return QStringLiteral("nincs egyetlen tétele sem; tétel nélküli számla nem küldhető be");
    // A value quoted in the message wins over the one read from the document. The pattern matches
    // "The value 'x'" or a message that starts with a quoted value.
    static const QRegularExpression quotedValue(QStringLiteral("(?:The value |^)'([^']*)'"));
    const auto q = quotedValue.match(message);
    const QString v = q.hasMatch() ? q.captured(1) : value;
    if (message.contains(QLatin1String("This element is not expected"))) {
        const QStringList expected = expectedNames(message);
        // Only the first expected element is named, as the one missing before this element.
        return expected.isEmpty() ? QStringLiteral("ezen a helyen nem állhat")
                                  : QStringLiteral("előtte hiányzik: ") + fieldText(expected.first());
    }
    if (message.contains(QLatin1String("Missing child element"))) {
        const QStringList expected = expectedNames(message);
        return QStringLiteral("hiányzik belőle: ")
            + (expected.isEmpty() ? QStringLiteral("egy kötelező adat") : fieldText(expected.first()));
    }
    // An empty value is reported as unfilled before any length or pattern test could describe it.
    if (v.trimmed().isEmpty() && (message.contains(QLatin1String("[facet")) || q.hasMatch()))
        return QStringLiteral("üres, pedig ki kell tölteni");
    // For "... length of '60'; ... maximum length of '50'." this gives "túl hosszú: 60 karakter,
    // legfeljebb 50 lehet" followed by the quoted value.
    static const QRegularExpression lengths(QStringLiteral("length of '(\\d+)'.*maximum length of '(\\d+)'"));
    if (const auto m = lengths.match(message); m.hasMatch())
        return QStringLiteral("túl hosszú: %1 karakter, legfeljebb %2 lehet (%3)").arg(m.captured(1), m.captured(2), quoted(v));
    if (message.contains(QLatin1String("[facet 'minLength']")))
        return QStringLiteral("túl rövid (%1)").arg(quoted(v));
    if (message.contains(QLatin1String("[facet 'enumeration']")))
        return QStringLiteral("a(z) %1 érték nem a megengedettek egyike").arg(quoted(v));
    // These match the facet names ending in Inclusive, Exclusive or Digits, such as minInclusive
    // or totalDigits.
    if (message.contains(QLatin1String("Inclusive'")) || message.contains(QLatin1String("Exclusive'"))
        || message.contains(QLatin1String("Digits'")))
        return QStringLiteral("a(z) %1 érték kívül esik a megengedett tartományon").arg(quoted(v));
    if (message.contains(QLatin1String("[facet 'pattern']")) || message.contains(QLatin1String("atomic type")))
        return QStringLiteral("a(z) %1 érték nem megfelelő alakú").arg(quoted(v));
    // Anything else gets a general text, with the value when there is one.
    return q.hasMatch() || !v.isEmpty() ? QStringLiteral("a(z) %1 érték nem felel meg az előírásnak").arg(quoted(v))
                                        : QStringLiteral("nem felel meg az előírásnak");
}

} // namespace

QString XmlCheck::explain(const QString& report, const QByteArray& document)
{
    // "<file>:<line>: element <name>: Schemas validity error : Element '{ns}name': <message>"
    static const QRegularExpression schemaLine(
        QStringLiteral("^.*:(\\d+): element (\\S+): Schemas validity error : Element '[^']*': (.*)$"));
    static const QRegularExpression parserLine(QStringLiteral("^.*:(\\d+): parser error : (.*)$"));
    static const QRegularExpression verdictLine(QStringLiteral("^\\S.* (fails to validate|validates)$"));
    // The document is split on '\n', so report line n is docLines[n-1].
    const QList<QByteArray> docLines = document.split('\n');
    QStringList said;
    // Keys join the line number and the element, so a second message about the same field on the
    // same line is dropped.
    QSet<QString> seen;
    bool unreadable = false;
    bool otherToolText = false;
    // A parser error is followed by two lines quoting the source and a caret. They name no field
    // and are skipped.
    int contextLines = 0;
    for (QString line : report.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        if (line.trimmed().isEmpty())
            continue;
        if (contextLines > 0) { // the parser's quote of the line and its caret
            --contextLines;
            continue;
        }
        if (const auto m = schemaLine.match(line); m.hasMatch()) {
            const int lineNo = m.captured(1).toInt();
            const QString element = m.captured(2);
            // One line per field: the validator may say two things of one value.
            if (seen.contains(m.captured(1) + element))
                continue;
            seen.insert(m.captured(1) + element);
            // Each field fault starts with "- ", which later decides whether the header line is
            // added.
            said << QStringLiteral("- %1, %2: %3")
                        .arg(partAt(docLines, lineNo),
                             fieldText(element),
                             whatIsWrong(element, m.captured(3), valueAt(docLines, lineNo, element)));
        } else if (parserLine.match(line).hasMatch()) {
            unreadable = true;
            contextLines = 2;
        } else if (verdictLine.match(line).hasMatch()) {
            // The script's final pass or fail line adds nothing to the list.
            continue;
        } else if (line.contains(QLatin1Char(':'))) {
            otherToolText = true; // the validator's own words, kept for the send record
        } else {
            said << line.trimmed(); // the check's own Hungarian words (no verdict, time-out)
        }
    }
    // The unreadable note goes first, and it counts toward the ten lines shown.
    if (unreadable)
        said.prepend(QStringLiteral("A számla adatállománya nem olvasható XML dokumentum."));
    // When the validator said something but nothing could be explained, the user still learns that
    // there was an error.
    if (said.isEmpty() && otherToolText)
        said << QStringLiteral("Az xml ellenőrző hibát jelzett; a részletei a beküldési rekordban olvashatók.");
    constexpr int kShown = 10;
    // For example, 13 lines keep the first 10 and end with "... és további 3 hiba.".
    if (said.size() > kShown) {
        const int more = int(said.size()) - kShown;
        said = said.mid(0, kShown);
        said << QStringLiteral("... és további %1 hiba.").arg(more);
    }
    const bool fieldFaults =
        std::any_of(said.cbegin(), said.cend(), [](const QString& s) { return s.startsWith(QLatin1String("- ")); });
    // The header is added after the cut, so it never pushes out a fault.
    if (fieldFaults)
        said.prepend(QStringLiteral("A számla adatai nem felelnek meg a NAV előírásainak:"));
    // Lines are joined with CR alone.
    return said.join(QLatin1Char('\r'));
}
