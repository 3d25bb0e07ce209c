#include "reporting/TFnavonline_indy.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/DbError.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "core/platform/WorkDir.h"
#include "reporting/NavCrypto.h"
#include "reporting/SzamlaXml.h"
#include <QRegularExpression>
#include "reporting/XmlCheck.h"
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>
#include <QTextStream>

namespace {
// An error reply is shown up to this length: a whole HTML error page would not fit a
// message box. The reply itself is kept whole in the exchange folder.
constexpr int kShownReplyChars = 2000;

const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

QDomElement child(const QDomNode& n, int index)
{
    int i = 0;
    for (QDomElement e = n.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (i++ == index)
            return e;
    return {};
}

void setText(QDomDocument& doc, QDomElement e, const QString& text)
{
    if (e.isNull())
        return;
    while (e.hasChildNodes())
        e.removeChild(e.firstChild());
    // Characters XML cannot hold would make the request unreadable.
    e.appendChild(doc.createTextNode(SzamlaXml::stripForbidden(text)));
}

void makeDir(const QString& path)
{
    QDir d;
    if (!d.exists(path) && d.mkdir(path))
        QFile::setPermissions(path, kOwnerOnly);
}

void writeFile(const QString& path, const QByteArray& data)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw NavError(QStringLiteral("A fájl nem írható: %1 (%2)").arg(path, f.errorString()));
}

QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("Hibás a forrás xml")};
    QStringList lines;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

// A reply file for its text box: empty when the file is missing or cannot be read.
QStringList replyLines(const QString& path)
{
    QStringList lines;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

} // namespace

TFnavonline_indy::TFnavonline_indy(QObject* parent)
    : QObject(parent), Table1(new db::Dataset(QStringLiteral("nav_online_szamlak"), this))
{
    FormCreate();
}

TFnavonline_indy::~TFnavonline_indy() = default;

void TFnavonline_indy::FormCreate()
{
    ed_softwareid = settings().nav_szoftver_azonosito;
    Table1->setOrder({QStringLiteral("id")});
    Table1->open();
    QSqlQuery q = db::Database::instance().exec(
        QStringLiteral("SELECT techn_user_name, techn_user_password, techn_user_changekey, techn_user_signkey "
                       "FROM nav_tech_user ORDER BY id DESC LIMIT 1"));
    if (q.next()) {
        Ed_tecnikai_felh = q.value(0).toString();
        const QString stored = q.value(1).toString();
        // The password is kept as its hash; a row from an older program may still hold it in clear.
        Ed_tech_felh_jelszo = NavCrypto::isSha512Hex(stored) ? stored : NavCrypto::sha512Hex(stored.toUtf8());
        Ed_xml_cserekulcs = q.value(2).toString();
        Ed_xml_alairo_kulcs = q.value(3).toString();
    }
}

void TFnavonline_indy::FormActivate()
{
    munkamappa_beallit(QStringLiteral("2018-00001/BSZ"));
}

void TFnavonline_indy::locateOrAppendRecord(const QString& key)
{
    if (!Table1->isOpen())
        Table1->open();
    if (Table1->locate(QStringLiteral("szamlaszam"), key))
        return;
    Table1->append();
    Table1->setValue(QStringLiteral("szamlaszam"), key);
    Table1->post();
}

QString TFnavonline_indy::datetostr_hosszu(const QDateTime& local)
{
    return local.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'.000Z'"));
}

QString TFnavonline_indy::datetostr_rovid(const QDateTime& local)
{
    return local.toUTC().toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString TFnavonline_indy::nav_HashSHA512_b(const QString& s) { return NavCrypto::sha512Hex(s.toUtf8()); }
QString TFnavonline_indy::nav_HashSHA3_512_c(const QString& s) { return NavCrypto::sha3_512Hex(s.toUtf8()); }

QString TFnavonline_indy::NowStringbe()
{
    const QDateTime t = platform::clock().now();
    return t.date().toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral(". ")
        + t.time().toString(QStringLiteral("H:mm:ss"));
}

QByteArray TFnavonline_indy::szovegfajl_beolvas(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw NavError(QStringLiteral("A fájl nem olvasható: %1 (%2)").arg(path, f.errorString()));
    return f.readAll();
}

QString TFnavonline_indy::requestIdPrefix(const QString& letters)
{
    QString digits;
    for (QChar c : settings().nav_fejleszto_adoszam)
        if (c.isDigit() && digits.size() < 6)
            digits += c;
    return letters + digits.leftJustified(6, QLatin1Char('0'));
}

QString TFnavonline_indy::mask(const QString& secret)
{
    return secret.isEmpty() ? QString() : QString(secret.size(), QLatin1Char('*'));
}

void TFnavonline_indy::show(const QString& text)
{
    if (!settings().automata_mod)
        platform::dialogs().message(text);
}

void TFnavonline_indy::munkamappa_beallit(const QString& key)
{
    szamla_kod = key.left(10);
    szamla_tipus = key.mid(11, 10);
    const QString most = platform::workPath(QStringLiteral("xml_most"));
    makeDir(most);
    szamla_munkamappa = most + QLatin1Char('/') + szamla_kod + szamla_tipus.left(3) + QLatin1Char('/');
    makeDir(szamla_munkamappa);
}

QDomDocument TFnavonline_indy::buildRequest(const QString& templateName, const QString& prefixLetters,
                                            const QString& extraSignature)
{
    // Without the deployment's software identity the authority refuses every request with
    // a schema error the user cannot act on; say what is missing instead.
    static const QRegularExpression softwareIdRx(QStringLiteral("^[0-9A-Z-]{18}$"));
    if (!softwareIdRx.match(settings().nav_szoftver_azonosito).hasMatch())
        throw NavError(QStringLiteral("A számlázóprogram azonosítója hiányzik vagy hibás a \"szoftver.ini\" fájlban "
                                      "(18 karakter: számjegyek, nagybetűk és kötőjel)."));
    const QDateTime now = platform::clock().now();
    idopont_hosszu = datetostr_hosszu(now);
    idopont_rovid = datetostr_rovid(now);
    Ed_requestid = requestIdPrefix(prefixLetters) + idopont_rovid.mid(7, 7);
    const QString passwordHash = Ed_tech_felh_jelszo;
    const QString signature = NavCrypto::requestSignature(Ed_requestid, idopont_rovid, Ed_xml_alairo_kulcs, extraSignature);

    const QString path = platform::workPath(QStringLiteral("xml_minta/") + templateName);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw NavError(QStringLiteral("A kérés mintája nem olvasható: %1").arg(path));
    QDomDocument doc;
    QString err;
    int line = 0;
    if (!doc.setContent(&f, &err, &line))
        throw NavError(QStringLiteral("A kérés mintája hibás: %1 (%2. sor: %3)").arg(path).arg(line).arg(err));

    const AppSettings& s = settings();
    const QDomElement root = doc.documentElement();
    const QDomElement header = child(root, 0), user = child(root, 1), software = child(root, 2);
    setText(doc, child(header, 0), Ed_requestid);
    setText(doc, child(header, 1), idopont_hosszu);
    setText(doc, child(header, 2), QStringLiteral("2.0"));
    setText(doc, child(header, 3), QStringLiteral("1.0"));
    setText(doc, child(user, 0), Ed_tecnikai_felh);
    setText(doc, child(user, 1), passwordHash);
    setText(doc, child(user, 2), s.adoszam.left(8));
    setText(doc, child(user, 3), signature);
    setText(doc, child(software, 0), ed_softwareid);
    setText(doc, child(software, 1), s.nav_szoftver_nev);
    setText(doc, child(software, 2), QStringLiteral("LOCAL_SOFTWARE"));
    setText(doc, child(software, 3), s.nav_szoftver_verzio);
    setText(doc, child(software, 4), s.nav_fejleszto_nev);
    setText(doc, child(software, 5), s.nav_fejleszto_kapcsolat);
    setText(doc, child(software, 6), QStringLiteral("HU"));
    setText(doc, child(software, 7), s.nav_fejleszto_adoszam);
    // The signature key itself never reaches the run log.
    M_futasido << Ed_requestid + idopont_rovid + mask(Ed_xml_alairo_kulcs) + extraSignature << signature;
    return doc;
}

void TFnavonline_indy::writeRequest(const QDomDocument& doc, const QString& path)
{
    writeFile(path, doc.toByteArray(2));
    keres_fajl = path;
}

HttpTransport::Reply TFnavonline_indy::postRequest(const QString& operation)
{
    const QByteArray body = szovegfajl_beolvas(keres_fajl);
    return HttpTransport::post(HttpTransport::operationUrl(settings().teszt_uzemmod, operation), body);
}

// ---- token exchange ----

bool TFnavonline_indy::PngBitBtn_tokenexchangeClick()
{
    if (!Table1->isOpen() || Table1->isEmpty()) {
        show(QStringLiteral("Nincs kiválasztott beküldési rekord."));
        return false;
    }
    try {
        munkamappa_beallit(Table1->text(QStringLiteral("szamlaszam")));
        m_tokenexchange.clear();
        tokenexchange_rakdossze();
        Png_tokenexchange_to_memo();

        const HttpTransport::Reply r = postRequest(QStringLiteral("tokenExchange"));
        if (r.outcome == HttpTransport::Outcome::Ok) {
            valasz_szoveg = QString::fromUtf8(r.body);
            Btn_handshake_xmlbe_es_memobaClick();
            QString why;
            if (!Png_HandShake_to_memo(&why)) {
                show(QStringLiteral("A NAV válasza nem értelmezhető (nem XML): %1").arg(why));
                return false;
            }
            return csere_token.size() > 0;
        }
        if (r.outcome == HttpTransport::Outcome::ProtocolError) {
            valasz_szoveg = QString::fromUtf8(r.body);
            Btn_handshake_xmlbe_es_memobaClick();
            Png_HandShake_to_memo();
            show(QStringLiteral("Hibauzenet:") + r.errorMessage + QLatin1Char(' ') + valasz_szoveg.left(kShownReplyChars));
            return false;
        }
        show(r.errorMessage);
        return false;
    } catch (const NavError& e) {
        show(e.text);
        return false;
    } catch (const db::DbError& e) {
        show(QStringLiteral("Adatbázis hiba: %1").arg(e.message()));
        return false;
    }
}

void TFnavonline_indy::tokenexchange_rakdossze()
{
    QDomDocument doc = buildRequest(QStringLiteral("tokenexchange.xml"), QStringLiteral("RA"));
    Table1->edit();
    Table1->setValue(QStringLiteral("timestamp"), idopont_hosszu);
    Table1->setValue(QStringLiteral("requestid"), Ed_requestid);
    Table1->post();
    writeRequest(doc, filePath(QStringLiteral("tokenexchange.xml")));
}

void TFnavonline_indy::Png_tokenexchange_to_memo()
{
    m_tokenexchange = readLines(filePath(QStringLiteral("tokenexchange.xml")));
}

void TFnavonline_indy::Btn_handshake_xmlbe_es_memobaClick()
{
    writeFile(filePath(QStringLiteral("handshake.xml")), (valasz_szoveg + QLatin1Char('\n')).toUtf8());
}

bool TFnavonline_indy::Png_HandShake_to_memo(QString* errorText)
{
    mhandshake.clear();
    const QString path = filePath(QStringLiteral("handshake.xml"));
    if (!QFile::exists(path))
        return true;
    mhandshake = readLines(path);
    QDomDocument doc;
    QFile f(path);
    QString err = QStringLiteral("olvasási hiba");
    const bool parsed = f.open(QIODevice::ReadOnly) && doc.setContent(&f, &err);
    f.close();
    if (!parsed) {
        if (errorText)
            *errorText = err;
        return false;
    }
    const QDomElement root = doc.documentElement();
    const QString funcCode = child(child(root, 1), 0).text();
    if (funcCode == QLatin1String("OK")) {
        const QString token = child(root, 3).text();
        const QString from = child(root, 4).text(), to = child(root, 5).text();
        mhandshake = QStringList{funcCode, token, from, to};
        ed_nav_cserekulcs = token;
        csere_token = token;
        Table1->edit();
        Table1->setValue(QStringLiteral("live_connect_start"), from);
        Table1->setValue(QStringLiteral("live_connect_end"), to);
        Table1->setValue(QStringLiteral("tokenexchange"), token);
        Table1->setValue(QStringLiteral("requestid"), Ed_requestid);
        Table1->post();
    } else {
        Table1->edit();
        Table1->setValue(QStringLiteral("live_connect_start"), QString());
        Table1->setValue(QStringLiteral("live_connect_end"), QString());
        Table1->setValue(QStringLiteral("tokenexchange"), QString());
        Table1->post();
        csere_token.clear();
        mhandshake = QStringList{funcCode};
    }
    writeFile(path, doc.toByteArray(2));
    return true;
}

bool TFnavonline_indy::BitBtn_aes128ecb_SyaAesClick()
{
    const QByteArray key = Ed_xml_cserekulcs.toUtf8();
    const auto data = QByteArray::fromBase64Encoding(ed_nav_cserekulcs.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    std::optional<QByteArray> token;
    if (data)
        token = NavCrypto::decryptToken(*data, key);
    if (!token) {
        Ed_dekodolt_kulcs.clear();
        csere_token.clear();
        if (key.size() != 16)
            show(QStringLiteral("A cserekulcs hossza nem 16 karakter, a csere token nem fejthető vissza."));
        else
            show(QStringLiteral("A NAV csere tokenje hibás vagy túl rövid, nem fejthető vissza."));
        return false;
    }
    Ed_dekodolt_kulcs = QString::fromUtf8(*token);
    csere_token = Ed_dekodolt_kulcs;
    // The decrypted token is a credential: the run log shows it masked.
    M_futasido << ed_nav_cserekulcs << mask(Ed_dekodolt_kulcs);
    return true;
}

// ---- invoice data document ----

QString TFnavonline_indy::ValidXML(const QString& documentPath, const QString& schemaPath)
{
    return XmlCheck::ValidXML(documentPath, schemaPath);
}

void TFnavonline_indy::szamla_kodolasa()
{
    const QByteArray doc = szovegfajl_beolvas(filePath(QStringLiteral("szamla.xml")));
    base64_szoveg = QString::fromLatin1(doc.toBase64()) + QStringLiteral("\r\n");
    const QByteArray bytes = base64_szoveg.toLatin1();
    writeFile(filePath(QStringLiteral("szamla_base64_encode.txt")), bytes);
    crc_szoveg = NavCrypto::crc32Text(bytes);
}

void TFnavonline_indy::szamla_osszerakasa_xmlbe_eles_txt()
{
    munkamappa_beallit(Table1->text(QStringLiteral("szamlaszam")));
    const SzamlaXml::Result doc = SzamlaXml::build(szamla_kod, szamla_tipus);
    if (!doc.found) {
        // Nothing to report from: the record must not look valid.
        ellenorzes_eredmeny = QStringLiteral("A számla nem található: %1").arg(szamla_kod);
        Table1->edit();
        Table1->setValue(QStringLiteral("szamla_valid"), QStringLiteral("Hibás!"));
        Table1->post();
        show(ellenorzes_eredmeny);
        return;
    }
    const QString docPath = filePath(QStringLiteral("szamla.xml"));
    writeFile(docPath, doc.document);

    szamla_storno = doc.storno;
    Table1->edit();
    try {
        Table1->setValue(QStringLiteral("avkod"), doc.avkod);
        Table1->setValue(QStringLiteral("avnev"), doc.avnev);
        Table1->setValue(QStringLiteral("mindosszesen_ft"), doc.mindosszesen_ft);
        Table1->setValue(QStringLiteral("afa_ertek_ft"), doc.afa_ertek_ft);
        ellenorzes_eredmeny = ValidXML(docPath, platform::workPath(QStringLiteral("xml_most/invoicedata.xsd")));
        const bool ok = ellenorzes_eredmeny == QLatin1String("OK");
        Table1->setValue(QStringLiteral("szamla_valid"), ok ? QStringLiteral("Valid") : QStringLiteral("Hibás!"));
        if (!ok)
            show(ellenorzes_eredmeny);
        Table1->post();
    } catch (...) {
        Table1->cancel();
        throw;
    }

    szamla_kodolasa();
    Table1->edit();
    Table1->setValue(QStringLiteral("crcszam"), crc_szoveg);
    Table1->post();
}

// ---- submission and transaction status ----

QString TFnavonline_indy::operationCode(const QString& letter)
{
    if (letter == QLatin1String("C"))
        return QStringLiteral("CREATE");
    if (letter == QLatin1String("M"))
        return QStringLiteral("MODIFY");
    if (letter == QLatin1String("S"))
        return QStringLiteral("STORNO");
    if (letter == QLatin1String("A"))
        return QStringLiteral("ANNUL");
    return {};
}

QString TFnavonline_indy::invoiceHashFor(const QString& letter, const QString& base64)
{
    if (letter != QLatin1String("C") && letter != QLatin1String("S"))
        return {};
    return NavCrypto::invoiceHash(operationCode(letter), base64);
}

QString TFnavonline_indy::firstMessage(const QString& reply)
{
    const QString open = QStringLiteral("<message>"), close = QStringLiteral("</message>");
    const int from = reply.indexOf(open);
    if (from < 0)
        return {};
    const int to = reply.indexOf(close, from + open.size());
    if (to < 0)
        return {};
    QString text = reply.mid(from + open.size(), to - from - open.size());
    // The reply is XML: its text comes with the five entities escaped.
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

TFnavonline_indy::StatusReading TFnavonline_indy::readStatusReply(const QString& reply)
{
    StatusReading r;
    auto has = [&](const char* status) {
        return reply.contains(QStringLiteral("<invoiceStatus>%1</invoiceStatus>").arg(QLatin1String(status)));
    };
    // Tested in this order; a later status found wins, as each test writes the record anew.
    if (has("RECEIVED"))
        r.state = QStringLiteral("Befogadva");
    if (has("PROCESSING"))
        r.state = QStringLiteral("Feldolgozás alatt");
    if (has("DONE")) {
        r.state = QStringLiteral("Rendben");
        if (reply.contains(QStringLiteral("<validationResultCode>WARN</validationResultCode>"))) {
            r.messageChanges = true;
            r.message = firstMessage(reply);
        }
    }
    if (has("ABORTED")) {
        r.state = QStringLiteral("Elutasítva");
        r.messageChanges = true;
        r.message = firstMessage(reply);
    }
    if (has("ERROR")) {
        r.state = QStringLiteral("Hiba!");
        r.messageChanges = true;
        r.message = firstMessage(reply);
    }
    return r;
}

void TFnavonline_indy::storeReply(const QString& name, const QString& reply)
{
    const QString path = filePath(name);
    writeFile(path, (reply + QLatin1Char('\n')).toUtf8());
    QDomDocument doc;
    QString err;
    if (!doc.setContent(reply.toUtf8(), &err))
        throw NavError(QStringLiteral("A NAV válasza nem értelmezhető (nem XML): %1").arg(err));
    writeFile(path, doc.toByteArray(2));
}

void TFnavonline_indy::Png_ManageInvoice_to_memoClick()
{
    Mmanage_invoice_reply = replyLines(filePath(QStringLiteral("manageinvoice_reply.xml")));
}

void TFnavonline_indy::manageInvoice_rakdossze_eles(const QString& letter)
{
    const QByteArray encoded = szovegfajl_beolvas(filePath(QStringLiteral("szamla_base64_encode.txt")));
    const int end = encoded.indexOf('\n');
    base64_szoveg = QString::fromLatin1(end < 0 ? encoded : encoded.left(end)).remove(QLatin1Char('\r'));

    QDomDocument doc = buildRequest(QStringLiteral("manageinvoice.xml"), QStringLiteral("ID"),
                                    invoiceHashFor(letter, base64_szoveg));
    BitBtn_aes128ecb_SyaAesClick();
    const QDomElement root = doc.documentElement();
    setText(doc, child(root, 3), Ed_dekodolt_kulcs);
    QDomElement ops = child(root, 4);
    setText(doc, child(ops, 0), QStringLiteral("false"));
    const QDomElement op = child(ops, 1);
    setText(doc, child(op, 0), QStringLiteral("1"));
    setText(doc, child(op, 1), operationCode(letter));
    setText(doc, child(op, 2), base64_szoveg);
    if (!op.isNull())
        ops.appendChild(op);   // moves it to the end; already there in our template
    writeRequest(doc, filePath(QStringLiteral("manageinvoice.xml")));
}

bool TFnavonline_indy::BitBtn_manageInvoiceClick()
{
    if (!Table1->isOpen() || Table1->isEmpty()) {
        show(QStringLiteral("Nincs kiválasztott beküldési rekord."));
        return false;
    }
    try {
        szamla_osszerakasa_xmlbe_eles_txt();
        manageInvoice_rakdossze_eles(szamla_storno ? QStringLiteral("S") : QStringLiteral("C"));
        if (Table1->text(QStringLiteral("szamla_valid")) != QLatin1String("Valid") || !settings().internet_elerheto) {
            platform::dialogs().message(QStringLiteral("Hibás formátum vagy nincs internet hizzáférés."));
            return false;
        }
        const HttpTransport::Reply r = postRequest(QStringLiteral("manageInvoice"));
        if (r.outcome == HttpTransport::Outcome::Ok) {
            valasz_szoveg = QString::fromUtf8(r.body);
            storeReply(QStringLiteral("manageinvoice_reply.xml"), valasz_szoveg);
            Png_ManageInvoice_to_memoClick();
            if (!valasz_szoveg.contains(QStringLiteral("<funcCode>OK</funcCode>"))) {
                // A refusal must not pass silently: the user learns why.
                show(QStringLiteral("A NAV nem fogadta be a számlát.\r") + firstMessage(valasz_szoveg));
                return false;
            }
            const QString open = QStringLiteral("<transactionId>");
            const int from = valasz_szoveg.indexOf(open);
            const int to = valasz_szoveg.indexOf(QStringLiteral("</transactionId>"));
            const QString id = from >= 0 && to > from ? valasz_szoveg.mid(from + open.size(), to - from - open.size())
                                                      : QString();
            Ed_TrasActionId = id;
            // Committed at once: after a crash the invoice must not be submitted a second time.
            Table1->edit();
            Table1->setValue(QStringLiteral("tranzakction_id"), id);
            Table1->setValue(QStringLiteral("bekuldes_kezdete"), NowStringbe());
            Table1->post();
            return !id.isEmpty();
        }
        if (r.outcome == HttpTransport::Outcome::ProtocolError) {
            valasz_szoveg = QString::fromUtf8(r.body);
            Png_ManageInvoice_to_memoClick();
            show(r.errorMessage + QLatin1Char(' ') + valasz_szoveg.left(kShownReplyChars));
            return false;
        }
        show(r.errorMessage);
        return false;
    } catch (const NavError& e) {
        show(e.text);
        return false;
    } catch (const db::DbError& e) {
        show(QStringLiteral("Adatbázis hiba: %1").arg(e.message()));
        return false;
    }
}

void TFnavonline_indy::queryInvoiceStatus_rakdossze(const QString& transactionId)
{
    QDomDocument doc = buildRequest(QStringLiteral("querytransactionstatus.xml"), QStringLiteral("SQ"));
    setText(doc, child(doc.documentElement(), 3), transactionId);
    writeRequest(doc, filePath(QStringLiteral("querytransactionstatus.xml")));
}

bool TFnavonline_indy::BitBtn_QueryInvoiceStatusClick()
{
    if (!Table1->isOpen() || Table1->isEmpty())
        return false;
    // Errors of the status query are shown in unattended mode too.
    auto tell = [](const QString& text) { platform::dialogs().message(text); };
    try {
        munkamappa_beallit(Table1->text(QStringLiteral("szamlaszam")));
        const QString id = Table1->text(QStringLiteral("tranzakction_id"));
        if (id.isEmpty())
            return false;
        queryInvoiceStatus_rakdossze(id);
        const HttpTransport::Reply r = postRequest(QStringLiteral("queryTransactionStatus"));
        if (r.outcome == HttpTransport::Outcome::Ok) {
            valasz_szoveg = QString::fromUtf8(r.body);
            const QString replyFile = QStringLiteral("querytransactionstatus_reply.xml");
            storeReply(replyFile, valasz_szoveg);
            M_transaction_result = replyLines(filePath(replyFile));
            Png_ManageInvoice_to_memoClick();
            Table1->edit();
            Table1->setValue(QStringLiteral("last_result_time"), NowStringbe());
            Table1->post();
            const StatusReading s = readStatusReply(valasz_szoveg);
            if (!s.state.isEmpty()) {
                Table1->edit();
                Table1->setValue(QStringLiteral("result_kod"), s.state);
                if (s.messageChanges)
                    Table1->setValue(QStringLiteral("result_message"), s.message);
                Table1->post();
            }
            return true;
        }
        if (r.outcome == HttpTransport::Outcome::ProtocolError) {
            valasz_szoveg = QString::fromUtf8(r.body);
            tell(r.errorMessage + QLatin1Char(' ') + valasz_szoveg.left(kShownReplyChars));
            return false;
        }
        tell(r.errorMessage);
        return false;
    } catch (const NavError& e) {
        tell(e.text);
        return false;
    } catch (const db::DbError& e) {
        tell(QStringLiteral("Adatbázis hiba: %1").arg(e.message()));
        return false;
    }
}
