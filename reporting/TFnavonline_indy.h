#pragma once
#include "reporting/HttpTransport.h"
#include "reporting/NavClient.h"
#include "reporting/NavRequestBuilder.h"
#include "reporting/NavSession.h"
#include <QDateTime>
#include <QDomDocument>
#include <QObject>
#include <QStringList>
#include <memory>

namespace db { class Dataset; }

// The online client window's face: its fields and text boxes and the handlers of its
// buttons. The work is done by NavSession (operations on one send record), which uses
// NavRequestBuilder (request documents), NavClient (transport, replies) and
// SendRecordStore (the send records). Callers create it, call its operations on the
// current send record of Table1 and free it.
class TFnavonline_indy : public QObject {
    Q_OBJECT
public:
    explicit TFnavonline_indy(QObject* parent = nullptr);
    ~TFnavonline_indy() override;

    // Loads the technical user (the row with the highest id).
    void FormCreate();
    // Points the client at the folder of invoice 2018-00001/BSZ.
    void FormActivate();

    // Technical user and identity. The password is held only as its SHA-512 hash.
    QString Ed_tecnikai_felh;
    QString Ed_tech_felh_jelszo;
    QString Ed_xml_cserekulcs;
    QString Ed_xml_alairo_kulcs;
    QString ed_softwareid;

    // What the last operation left, as the window shows it.
    QString Ed_requestid;
    QString ed_nav_cserekulcs;
    QString Ed_dekodolt_kulcs;
    QString Ed_TrasActionId;
    QString idopont_hosszu;
    QString idopont_rovid;
    QString keres_fajl;
    QString valasz_szoveg;
    QString csere_token;
    QString base64_szoveg;
    QString crc_szoveg;
    QString szamla_kod;
    QString szamla_tipus;
    QString szamla_munkamappa;
    QString ellenorzes_eredmeny;
    bool szamla_storno = false;   // the last built document cancels another invoice
    QString szamla_nav_szam;      // the invoice number the last built document carries

    // Contents of the diagnostic text boxes.
    QStringList m_tokenexchange;
    QStringList mhandshake;
    QStringList M_futasido;
    QStringList Mmanage_invoice_reply;
    QStringList M_transaction_result;

    // The send records (ascending id); its current row is the record every operation uses.
    db::Dataset* Table1;
    NavSession& session() { return *session_; }

    void locateOrAppendRecord(const QString& key);

    static QString datetostr_hosszu(const QDateTime& local) { return NavRequestBuilder::longTimestamp(local); }
    static QString datetostr_rovid(const QDateTime& local) { return NavRequestBuilder::shortTimestamp(local); }
    static QString nav_HashSHA512_b(const QString& s);
    static QString nav_HashSHA3_512_c(const QString& s);
    static QString NowStringbe();
    static QByteArray szovegfajl_beolvas(const QString& path);

    void munkamappa_beallit(const QString& key);

    // A request of the template with the common part filled, as the diagnostics build it.
    QDomDocument buildRequest(const QString& templateName, const QString& prefixLetters,
                              const QString& extraSignature = {});
    void writeRequest(const QDomDocument& doc, const QString& path);
    HttpTransport::Reply postRequest(const QString& operation);

    // Token exchange: true when the authority issued a token.
    bool PngBitBtn_tokenexchangeClick();
    void Png_tokenexchange_to_memo();
    bool BitBtn_aes128ecb_SyaAesClick();

    // Invoice data document, its check and its encoding.
    void szamla_osszerakasa_xmlbe_eles_txt();

    // Submission of the current send record: true when the authority accepted it and its
    // transaction id is recorded (and committed).
    bool BitBtn_manageInvoiceClick();
    // Status query of the current send record's transaction. True when a reply was read.
    bool BitBtn_QueryInvoiceStatusClick();
    void Png_ManageInvoice_to_memoClick();

    // Kept under the window's names for its callers.
    static NavClient::StatusReading readStatusReply(const QString& reply) { return NavClient::readStatusReply(reply); }

private:
    void show(const QString& text);
    void takeRequest(const NavRequest& r);
    void syncCredentials();
    std::unique_ptr<NavSession> session_;
};
