#pragma once

// The address of a size probe taken apart: where to connect, which dialogue to run and the
// exact bytes of the path to ask for. Whatever goes onto the raw socket comes from here, so
// an address that could smuggle a line break, a blank or a control byte into a request is
// refused as a whole and nothing is sent for it.
//
//   ProbeAddress a = ParseProbeUrl("ftp://joe:pw@10.0.0.5:2121/pub/a.mp3");
//   a.valid -> true, a.ftp -> true, a.port -> 2121, a.requestPath -> "/pub/a.mp3",
//   a.user -> "joe", a.password -> "pw"
//   ParseProbeUrl("http://h/a\r\nX: y").valid -> false

#include <QByteArray>
#include <QString>

struct ProbeAddress {
    bool valid = false;
    QString error;          // why the address was refused
    bool ftp = false;       // the FTP dialogue; otherwise an HTTP HEAD request
    bool tls = false;       // https: HTTP over TLS
    QString host;           // as connected to (ACE form; an IPv6 literal without brackets)
    QString hostHeader;     // as the Host line names it, with the port when not the scheme's own
    int port = 80;
    QString folder;
    QString file;
    QString requestPath;    // "/" + folder + "/" + file, or "/" + file
    QByteArray httpTarget;  // requestPath percent-encoded, without a fragment
    QByteArray ftpPath;     // requestPath percent-decoded, for SIZE
    bool hasCredentials = false;
    QString user;           // percent-decoded
    QString password;
};

// Takes an address apart (letter case of the scheme ignored):
// - "ftp://" runs FTP (port 21 unless named), "http://" HTTP (80), "https://" HTTP over TLS
//   (443); an address without a scheme runs FTP on port 21 and HTTP on any other port; any
//   other scheme is refused;
// - the host part ends at the first "/"; a numeric text after its last ":" is the port;
//   text before its last "@" is "user:password" (text without ":" is dropped);
// - an empty host, a port outside 1..65535, a blank or control character anywhere, or a
//   user, password or FTP path that decodes to a control character is refused.
ProbeAddress ParseProbeUrl(const QString &address);

// The address without "user:password@" (for a Referer, a transcript, a text box).
QString WithoutUserInfo(const QString &address);
// The address with its password shown as "******".
QString WithMaskedPassword(const QString &address);
