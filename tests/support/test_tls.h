#pragma once

// A self-signed certificate for 127.0.0.1, made with the openssl command in a folder of the
// test's own, for TLS servers on the loopback address.
//
//   const auto tls = TestTls::make(TestEnv::root());
//   if (!tls) GTEST_SKIP() << "no TLS here";
//   HttpFixtureServer server(tls->serverConfiguration());
//   TestTls::TrustScope trust(tls->certificate);   // clients in this process accept it

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

#include <optional>

struct TestTls {
    QSslCertificate certificate;
    QSslKey key;

    // Empty when this machine has no TLS backend or no openssl command.
    static std::optional<TestTls> make(const QString &folder);
    QSslConfiguration serverConfiguration() const;

    // While it lives, the default client configuration trusts the certificate.
    class TrustScope {
    public:
        explicit TrustScope(const QSslCertificate &certificate);
        ~TrustScope();
        TrustScope(const TrustScope &) = delete;
        TrustScope &operator=(const TrustScope &) = delete;

    private:
        QSslConfiguration m_saved;
    };
};
