#pragma once
#include "reporting/HttpTransport.h"
#include <QDateTime>
#include <QDomDocument>
#include <QObject>
#include <QStringList>
#include <stdexcept>

namespace db { class Dataset; }

// An error of the client that ends one operation: a template that cannot be read, a
// request or reply file that cannot be written.
class NavError : public std::runtime_error {
public:
    explicit NavError(const QString& message) : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
};

// The online client of the authority's interface (version 2.0). It works without being
// shown: callers create it, call its operations on the current send record of Table1 and
// free it. Its working values are plain members; the text boxes of the diagnostics are
// string lists.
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

    // Working values of one operation.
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
    QString lekerdezett_adoszam;
    QString szamla_kod;
    QString szamla_tipus;
    QString szamla_munkamappa;
    QString ellenorzes_eredmeny;
    bool szamla_storno = false;   // the header of the last built document cancels another invoice

    // Contents of the diagnostic text boxes.
    QStringList m_tokenexchange;
    QStringList mhandshake;
    QStringList M_futasido;
    QStringList Mmanage_invoice_reply;
    QStringList M_transaction_result;

    // The send records (ascending id); its current row is the record every operation uses.
    db::Dataset* Table1;

    // Moves Table1 to the record of the key, appending it when missing.
    void locateOrAppendRecord(const QString& key);

    static QString datetostr_hosszu(const QDateTime& local);
    static QString datetostr_rovid(const QDateTime& local);
    static QString nav_HashSHA512_b(const QString& s);
    static QString nav_HashSHA3_512_c(const QString& s);
    static QString NowStringbe();
    static QByteArray szovegfajl_beolvas(const QString& path);
    // "RA100000" style prefix: two letters and the first six digits of the developer's tax number.
    static QString requestIdPrefix(const QString& letters);
    static QString mask(const QString& secret);

    // Sets szamla_kod, szamla_tipus and szamla_munkamappa from a send key and creates the folder.
    void munkamappa_beallit(const QString& key);

    // The shared steps of every request: timestamps, request id, password hash, signature
    // (extraSignature is appended to the signature input), the common part of the template.
    // Returns the filled document; the caller sets its own positions and writes it.
    QDomDocument buildRequest(const QString& templateName, const QString& prefixLetters,
                              const QString& extraSignature = {});
    void writeRequest(const QDomDocument& doc, const QString& path);
    HttpTransport::Reply postRequest(const QString& operation);

    // Token exchange.
    bool PngBitBtn_tokenexchangeClick();
    void tokenexchange_rakdossze();
    void Png_tokenexchange_to_memo();
    void Btn_handshake_xmlbe_es_memobaClick();
    // false when handshake.xml is not an XML document (errorText says why)
    bool Png_HandShake_to_memo(QString* errorText = nullptr);
    bool BitBtn_aes128ecb_SyaAesClick();

    // Invoice data document, its check and its encoding.
    void szamla_osszerakasa_xmlbe_eles_txt();
    QString ValidXML(const QString& documentPath, const QString& schemaPath);
    void szamla_kodolasa();

    // Submission of the current send record: true when the authority accepted it and its
    // transaction id is recorded (and committed).
    bool BitBtn_manageInvoiceClick();
    void manageInvoice_rakdossze_eles(const QString& letter);
    // Status query of the current send record's transaction. True when a reply was read
    // (the state is then in result_kod as far as the reply named one); false when there was
    // no transaction id or the query failed.
    bool BitBtn_QueryInvoiceStatusClick();
    void queryInvoiceStatus_rakdossze(const QString& transactionId);
    void Png_ManageInvoice_to_memoClick();

    // "C" CREATE, "M" MODIFY, "S" STORNO, "A" ANNUL.
    static QString operationCode(const QString& letter);
    // Hash of the invoice for the signature: filled for "C" and "S" only.
    static QString invoiceHashFor(const QString& letter, const QString& base64);
    // The send state a status reply names (empty when none) and the message it goes with.
    struct StatusReading { QString state; bool messageChanges = false; QString message; };
    static StatusReading readStatusReply(const QString& reply);
    // Text of the reply's first <message> element, entities decoded; empty when there is none.
    static QString firstMessage(const QString& reply);

private:
    void show(const QString& text);
    // Stores a reply as it came, then reads it back as XML and writes it re-indented.
    // Throws NavError when the reply is not XML.
    void storeReply(const QString& name, const QString& reply);
    QString filePath(const QString& name) const { return szamla_munkamappa + name; }
};
