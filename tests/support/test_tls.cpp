/*
 * Has the openssl command write a key and a one-day certificate into a folder, then reads both
 * back into memory. A server presents them through its own configuration, while a trust scope
 * changes the default configuration of the whole process for its clients.
 */
#include "tests/support/test_tls.h"

#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QStandardPaths>

std::optional<TestTls> TestTls::make(const QString &folder)
{
    if (!QSslSocket::supportsSsl() || QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        return std::nullopt;
    const QString keyPath = folder + QStringLiteral("/key.pem");
    const QString certPath = folder + QStringLiteral("/cert.pem");
    // Blocks until openssl ends; a failed start or a crash gives a negative code, caught below.
    // -nodes leaves the key without a passphrase, as QSslKey is given none.
    const int rc = QProcess::execute(QStringLiteral("openssl"),
                                     {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                      QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyPath,
                                      QStringLiteral("-out"), certPath, QStringLiteral("-days"), QStringLiteral("1"),
                                      QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                                      QStringLiteral("subjectAltName=IP:127.0.0.1")});
    QFile certFile(certPath), keyFile(keyPath);
    if (rc != 0 || !certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    TestTls tls{QSslCertificate(&certFile, QSsl::Pem), QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem)};
    // Files that open but don't parse as PEM give null objects.
    if (tls.certificate.isNull() || tls.key.isNull())
        return std::nullopt;
    return tls;
}

QSslConfiguration TestTls::serverConfiguration() const
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(certificate);
    conf.setPrivateKey(key);
    return conf;
}

TestTls::TrustScope::TrustScope(const QSslCertificate &certificate) : m_saved(QSslConfiguration::defaultConfiguration())
{
    QSslConfiguration trusting = m_saved;
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
}

TestTls::TrustScope::~TrustScope()
{
    // Puts back the whole saved configuration, so nested scopes must end in reverse order: if the
    // outer went first, the inner would bring its certificate back.
    QSslConfiguration::setDefaultConfiguration(m_saved);
}
