#pragma once
// The JSON text of zorvane-tags, written as it is made. A read may return millions of entries;
// building a QJsonObject of them costs time that grows with the square of their number (each
// key is inserted into a sorted array) and memory many times their size, so the text is
// written straight to the output instead, in the form QJsonDocument's compact text has: the
// members of every object sorted by their keys' UTF-16 code units (a later member of the same
// key replaces an earlier one), no blanks, strings escaped as Qt escapes them.
//
// A string goes out in pieces of a fixed size as it is escaped, so its escaped text (up to six
// bytes a character) is never held whole.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdio>
#include <functional>
#include <vector>

class JsonWriter {
public:
    // Writes to out, which stays the caller's.
    explicit JsonWriter(std::FILE* out);

    void value(QStringView text);
    void value(const QString& text) { value(QStringView(text)); }
    void value(qint64 number);
    void value(int number) { value(qint64(number)); }
    void value(bool flag);
    void raw(const char* text);

    // An object of count members in any order: keyAt(i) gives the key of member i, and
    // writeAt(i) writes its value. Sixteen bytes per member are held while it is written.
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

private:
    // Strings are escaped as QJsonDocument writes them: '"', '\\' and the control characters
    // below 0x20 escaped (\b \f \n \r \t, the others as \u00XX), everything else as UTF-8, and
    // a UTF-16 surrogate without its partner as \uXXXX.
    void ascii(char c);
    void unicodeEscape(char16_t unit);
    // The UTF-8 of the character a surrogate pair stands for.
    void pair(char16_t high, char16_t low);
    // Makes room for the longest text one character escapes to.
    void room()
    {
        if (piece_.size() - used_ < kLongestCharacter)
            flush();
    }
    void flush();

    static constexpr size_t kLongestCharacter = 12;
    std::FILE* out_;
    std::vector<char> piece_;
    size_t used_ = 0;
};
