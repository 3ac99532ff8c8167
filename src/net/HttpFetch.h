#pragma once
// The HTTP fetch: every network exchange of the program goes through getURLSource (texts) or
// getPictureSource (pictures). Each call sends one GET request, through the proxy of the
// stored proxy settings when the manual mode names one, waits for the answer (up to the
// time-out; the calling window waits meanwhile) and follows "301" and "302" answers itself, up
// to 10 in a row. Only http and https addresses are reached, also by a redirection.
//
// The body goes into a scratch file created exclusively, under an unpredictable name, in the
// program's folder, and removed before the call returns.
//
// Proxy settings keys of the settings store (the connection settings window writes them):
//   "iProxy"       "0" no proxy, "1" automatic detection (finds none), "3" manual; default "1".
//                  Every value but "3" means no proxy.
//   "sProxyServer" host of the manual proxy; default empty (then the request goes directly).
//   "iProxyPort"   port of the manual proxy, read with cInt; default "80".
//   "bProxyAuth"   "True" or "False": send the user name and password to the proxy; default
//                  "False".
//   "sProxyUser"   user name for the proxy; default empty.
//   "sProxyPass"   empty while the password is in the system keyring; where no keyring could
//                  take it, the password itself, in clear, in a settings file that only the
//                  user may read (see ProxyPassword.h).

#include <QImage>
#include <QString>

class QPlainTextEdit;

namespace AnswerDisplay {
struct Shown;
}

namespace modUsefulFunctions {

// The text fetch. Blanks in the address become "%20". The result is the body of the answer as
// UTF-8 text, whatever its status (a 404 page is returned like any page), or one of these
// texts, which callers tell from a page by its content:
//   "Connection Error"           no complete answer within the time-out, no connection, an
//                                address that is not http or https, no scratch file, or an
//                                answer past the HTTP client's bound (16 MiB once decoded,
//                                platform/HttpClient.h); then nothing of it is kept
//   caption of MSG_CONNECTION01  an eleventh redirection in a row
//   caption of MSG_CONNECTION02  a redirection to the address just requested (any letter case)
//   caption of MSG_CONNECTION04  a login demand: status 407, the proxy's own 401, or the
//                                proxy's refusal of the tunnel for an https address (an answer
//                                from inside the tunnel is the server's and never counts); the
//                                user is shown MSG_CONNECTION03 first, and the connection
//                                settings window opens afterwards (not waited for)
// A relative "Location" is resolved against the requested address; a redirection without
// one leads to the empty address ("Connection Error").
// log: an area that gets the fetch's report (the proxy in use, two empty lines, the result),
// or nullptr for none. A long result shows there only in part (net/AnswerDisplay.h); the
// returned text is whole. The proxy password and its Base64 form are never written to it.
// depth: redirections already followed; callers pass 0. timeoutSeconds: 30 for texts.
// statusCode, when given, receives the status of the last answer (the one whose body or
// failure is the result): 0 when no answer arrived, 407 for a refused proxy login. Callers
// that accept only a good page check for 200. shown, when given, receives what the log shows
// (or would show) of the result, counted in the answer's own bytes, so that another window can
// show the same part and the same count.
QString getURLSource(const QString& address, QPlainTextEdit* log, qint32 depth, qint32 timeoutSeconds,
                     qint32* statusCode = nullptr, AnswerDisplay::Shown* shown = nullptr);

// The picture fetch: the text fetch's rules, with these differences. The address is used as
// given (blanks stay). The result is the picture of the final answer's body, or a null image
// when the body holds no picture the program can read, or on any failure; the failure's text
// goes only into the log's last line. timeoutSeconds: 5 for banner pictures.
QImage getPictureSource(const QString& address, QPlainTextEdit* log, qint32 depth, qint32 timeoutSeconds);

// The proxy settings record, in the order the stored settings give it.
struct ProxySettings {
    bool useProxy = false;
    QString server;
    qint32 port = 0;
    bool authenticate = false;
    QString user;
    QString password;
};

// Reads the proxy settings record from the settings store. Manual mode ("iProxy" "3") gives
// useProxy True with the server and the port (cInt of "iProxyPort"); every other mode gives
// False, empty and 0. authenticate is "bProxyAuth" read as "True" in any case, or with cBool in
// manual mode. user is "sProxyUser". password is read in manual mode only, where it can be
// used, so the keyring is not asked for every request; empty in the other modes.
ProxySettings getProxySettings();

// Appends the text and a line end to the area; does nothing when the area is nullptr.
void outputToTextarea(const QString& text, QPlainTextEdit* area);

} // namespace modUsefulFunctions
