#pragma once

#include <QString>
#include <QVector>

// One lexical token of T-SQL text. `text` is the token exactly as written, a view into the
// statement text (which must outlive the tokens); `value` is the content of a string literal or
// a delimited name with its quotes removed and escapes undone (empty for other tokens).
struct TsqlToken
{
    enum class Type {
        Whitespace,
        Comment,
        Word,       // identifier or keyword
        QuotedName, // [name] or "name"
        String,     // 'text' or N'text'
        Number,     // 12, 1.5, .5, 1e3
        Variable,   // @name or @@name
        Operator,   // = <> != !< !> < <= > >= + - * / % & | ^ ~
        LeftParen,
        RightParen,
        Comma,
        Dot,
        Semicolon
    };

    Type type = Type::Whitespace;
    QStringView text;
    QString value;
    bool national = false; // N'...'
    qsizetype position = 0;

    bool isSignificant() const { return type != Type::Whitespace && type != Type::Comment; }
};

// Splits T-SQL text into tokens. Raises DatabaseError for text the server would not read:
// an unterminated string, name or comment, a character outside any token, an operator T-SQL
// does not have, and a NUL character (which would cut the text short in SQLite).
class TsqlTokenizer
{
public:
    static QVector<TsqlToken> tokenize(const QString& text);
};
