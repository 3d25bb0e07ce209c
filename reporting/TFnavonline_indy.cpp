#include "reporting/TFnavonline_indy.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/platform/ShowErrors.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "reporting/NavCrypto.h"
#include "reporting/NavSend.h"
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {

// A file for its text box, line by line; `unreadable` when it cannot be read.
QStringList fileLines(const QString& path, const QStringList& unreadable = {})
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return unreadable;
    QStringList lines;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

// Runs one handler: its own errors and the database's become one message.
template <typename F>
bool guarded(const F& f, const std::function<void(const QString&)>& tell)
{
    try {
        return f();
    } catch (const AppError& e) {
        tell(platform::errorText(e, platform::DbPrefix::Always));
    }
    return false;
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
    Table1->setOrder({QStringLiteral("id")});
    Table1->open();
    session_ = std::make_unique<NavSession>(*Table1);
    const NavCredentials& c = session_->builder.credentials;
    ed_softwareid = c.softwareId;
    Ed_tecnikai_felh = c.login;
    Ed_tech_felh_jelszo = c.passwordHash;
    Ed_xml_cserekulcs = c.exchangeKey;
    Ed_xml_alairo_kulcs = c.signKey;
}

void TFnavonline_indy::FormActivate() { munkamappa_beallit(QStringLiteral("2018-00001/BSZ")); }

void TFnavonline_indy::locateOrAppendRecord(const QString& key)
{
    session_->store.locateOrAppend(key);
    Table1->refresh();
    Table1->locate(QStringLiteral("szamlaszam"), key);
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

void TFnavonline_indy::show(const QString& text)
{
    if (!settings().automata_mod)
        platform::dialogs().message(text);
}

void TFnavonline_indy::munkamappa_beallit(const QString& key)
{
    session_->setFolder(key);
    szamla_kod = session_->kod;
    szamla_tipus = session_->kind;
    szamla_munkamappa = session_->folder;
}

void TFnavonline_indy::syncCredentials()
{
    // The window's fields are the values a request is signed with; the user may have typed them.
    session_->builder.credentials =
        NavCredentials{Ed_tecnikai_felh, Ed_tech_felh_jelszo, Ed_xml_cserekulcs, Ed_xml_alairo_kulcs, ed_softwareid};
}

void TFnavonline_indy::takeRequest(const NavRequest& r)
{
    Ed_requestid = r.requestId;
    idopont_hosszu = r.longTimestamp;
    idopont_rovid = r.shortTimestamp;
    M_futasido << r.signatureInput << r.signature;
}

QDomDocument TFnavonline_indy::buildRequest(const QString& templateName, const QString& prefixLetters,
                                            const QString& extraSignature)
{
    syncCredentials();
    const NavRequest r = session_->builder.build(templateName, prefixLetters, extraSignature);
    takeRequest(r);
    return r.doc;
}

void TFnavonline_indy::writeRequest(const QDomDocument& doc, const QString& path)
{
    QSaveFile f(path);
    const QByteArray data = doc.toByteArray(2);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw NavError(QStringLiteral("A fájl nem írható: %1 (%2)").arg(path, f.errorString()));
    keres_fajl = path;
}

HttpTransport::Reply TFnavonline_indy::postRequest(const QString& operation)
{
    return HttpTransport::post(HttpTransport::operationUrl(settings().teszt_uzemmod, operation),
                               szovegfajl_beolvas(keres_fajl));
}

// ---- token exchange ----

bool TFnavonline_indy::PngBitBtn_tokenexchangeClick()
{
    if (!session_->store.useCurrentRow()) {
        show(QStringLiteral("Nincs kiválasztott beküldési rekord."));
        return false;
    }
    return guarded(
        [this] {
            m_tokenexchange.clear();
            syncCredentials();
            const NavSession::TokenStep t = session_->exchangeToken();
            munkamappa_beallit(session_->store.key());
            takeRequest(t.request);
            keres_fajl = session_->filePath(QStringLiteral("tokenexchange.xml"));
            Png_tokenexchange_to_memo();
            valasz_szoveg = t.reply.body;
            if (t.ok) {
                ed_nav_cserekulcs = csere_token = t.encoded;
                mhandshake = QStringList{t.reply.funcCode, t.encoded, t.from, t.to};
                return true;
            }
            if (t.reply.kind == NavReply::Kind::Refused) {
                csere_token.clear();
                mhandshake = QStringList{t.reply.funcCode};
            }
            show(t.error);
            return false;
        },
        [this](const QString& text) { show(text); });
}

void TFnavonline_indy::Png_tokenexchange_to_memo()
{
    m_tokenexchange = fileLines(session_->filePath(QStringLiteral("tokenexchange.xml")), {QStringLiteral("Hibás a forrás xml")});
}

bool TFnavonline_indy::BitBtn_aes128ecb_SyaAesClick()
{
    const NavSession::Decrypted d = NavSession::decryptToken(ed_nav_cserekulcs, Ed_xml_cserekulcs);
    Ed_dekodolt_kulcs = d.token;
    csere_token = d.token;
    if (!d.ok) {
        show(d.error);
        return false;
    }
    // The decrypted token is a credential: the run log shows it masked.
    M_futasido << ed_nav_cserekulcs << NavRequestBuilder::mask(Ed_dekodolt_kulcs);
    return true;
}

// ---- invoice data document ----

void TFnavonline_indy::szamla_osszerakasa_xmlbe_eles_txt()
{
    const NavSession::DocumentStep d = session_->buildDocument();
    munkamappa_beallit(session_->store.key());
    ellenorzes_eredmeny = d.check;
    szamla_storno = d.storno;
    szamla_nav_szam = d.invoiceNumber;
    base64_szoveg = d.base64;
    crc_szoveg = d.crc;
    if (!d.error.isEmpty())
        show(d.error);
}

// ---- submission and transaction status ----

void TFnavonline_indy::Png_ManageInvoice_to_memoClick()
{
    Mmanage_invoice_reply = fileLines(session_->filePath(QStringLiteral("manageinvoice_reply.xml")));
}

bool TFnavonline_indy::BitBtn_manageInvoiceClick()
{
    if (!session_->store.useCurrentRow()) {
        show(QStringLiteral("Nincs kiválasztott beküldési rekord."));
        return false;
    }
    // The reporting's one path: only a closed invoice not yet sent goes, from its fixed document.
    const QString key = session_->store.key();
    const ReportOutcome o = NavSend::report(key.section(QLatin1Char('/'), 0, 0), key.section(QLatin1Char('/'), 1),
                                            ReportTrigger::Diagnostics);
    munkamappa_beallit(key);
    Png_ManageInvoice_to_memoClick();
    Ed_TrasActionId = session_->store.text(QStringLiteral("tranzakction_id"));
    if (!o.message.isEmpty())
        platform::dialogs().message(o.message);
    return o.kind == ReportOutcome::Kind::Accepted || o.kind == ReportOutcome::Kind::Done;
}

bool TFnavonline_indy::BitBtn_QueryInvoiceStatusClick()
{
    if (!session_->store.useCurrentRow())
        return false;
    // Errors of the status query are shown in unattended mode too.
    auto tell = [](const QString& text) { platform::dialogs().message(text); };
    return guarded(
        [this, &tell] {
            syncCredentials();
            const NavSession::StatusStep s = session_->queryStatus();
            munkamappa_beallit(session_->store.key());
            if (!s.queried)
                return false;
            takeRequest(s.request);
            keres_fajl = session_->filePath(QStringLiteral("querytransactionstatus.xml"));
            valasz_szoveg = s.reply.body;
            if (!s.ok) {
                tell(s.error);
                return false;
            }
            M_transaction_result = fileLines(session_->filePath(QStringLiteral("querytransactionstatus_reply.xml")));
            Png_ManageInvoice_to_memoClick();
            return true;
        },
        tell);
}
