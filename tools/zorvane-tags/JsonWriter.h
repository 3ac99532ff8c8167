#pragma once
// The JSON text of zorvane-tags, written as it is made. A read may return millions of entries;
// building a QJsonObject of them costs time that grows with the square of their number (each
// key is inserted into a sorted array) and memory many times their size, so the text is
// written straight to the output instead, in the form QJsonDocument's compact text has: the
// members of every object sorted by their keys' UTF-16 code units (a later member of the same
// key replaces an earlier one), no blanks, strings escaped as Qt escapes them.

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <functional>
#include <vector>

class JsonWriter {
public:
    // Writes to out, which stays the caller's.
    explicit JsonWriter(std::FILE* out) : out_(out) {}

    // 0 while every write has been taken; else the error number of the first that failed (a
    // full disk, a closed pipe or descriptor), after which nothing more is written.
    int error() const { return error_; }

    void value(const QString& text);
    void value(qint64 number);
    void value(int number) { value(qint64(number)); }
    void value(bool flag);
    void raw(const char* text);

    // An object of count members in any order: keyAt(i) gives the key of member i, and
    // writeAt(i) writes its value. keyAt is called once per member; each key (a copy, which
    // shares the caller's text) and sixteen bytes per member are held while it is written.
    void object(qsizetype count, const std::function<QString(qsizetype)>& keyAt,
                const std::function<void(qsizetype)>& writeAt);

    // An object of a few named members.
    struct Member {
        QString key;
        std::function<void()> write;
    };
    void object(const std::vector<Member>& members);

    // An array of count elements, element i written by writeAt(i).
    void array(qsizetype count, const std::function<void(qsizetype)>& writeAt);

    // The text of a string as QJsonDocument writes it, quotes included: '"', '\\' and the
    // control characters below 0x20 escaped (\b \f \n \r \t, the others as \u00XX), everything
    // else as UTF-8, and a UTF-16 surrogate without its partner as \uXXXX.
    static void appendEscaped(QByteArray& out, const QString& text);

    // The text of a name given as bytes, which need not be UTF-8 (a file's name on a command
    // line): every valid UTF-8 sequence as its character, and every other byte B as the lone
    // surrogate U+DC00 + B, which value() writes as "\udcXX". So a reader of the JSON gets the
    // very bytes back, as Python's "surrogateescape" reads and writes file names.
    static QString bytesAsText(const QByteArray& bytes);

private:
    void write(const char* data, size_t size);

    std::FILE* out_;
    QByteArray buffer_;
    int error_ = 0;
};
