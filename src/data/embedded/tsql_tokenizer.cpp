/*
 * Splits T-SQL statement text into a flat vector of tokens in one left-to-right pass, keeping
 * whitespace and comments as tokens beside the significant ones. Each token records its type, a
 * view of its source text, its start position and, for strings and delimited names, the unescaped
 * value. Scanner holds the text by reference, a cursor and the tokens so far. next() looks at up
 * to two characters to choose a token kind, and each branch either throws or ends in push(), which
 * also moves the cursor. Text it cannot tokenize, NUL characters and temporary table names raise
 * DatabaseError, so no partial token list is returned.
 */
#include "data/embedded/tsql_tokenizer.h"

#include "data/database_error.h"

#include <string_view>

namespace {

using Type = TsqlToken::Type;

// Error texts quote at most this many characters of the offending text.
constexpr qsizetype kQuoteLimit = 100;

QString quoted(QStringView text)
{
    // A 250-character text is quoted as its first 100 characters; shorter text is quoted whole.
    return (text.size() > kQuoteLimit ? text.left(kQuoteLimit) : text).toString();
}

[[noreturn]] void syntaxError(QStringView near)
{
    throw DatabaseError(QStringLiteral("Incorrect syntax near '%1'.").arg(quoted(near)));
}

[[noreturn]] void unclosedQuote(const QString& content)
{
    throw DatabaseError(
        QStringLiteral("Unclosed quotation mark after the character string '%1'.").arg(quoted(content)));
}

bool isWhitespace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\f');
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiLetter(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isWordStart(QChar c)
{
    // ASCII at once, without the Unicode tables: most statement text is ASCII.
    if (c.unicode() < 128)
        return isAsciiLetter(c.unicode()) || c == QLatin1Char('_');
    return c.isLetter();
}

// Characters T-SQL allows after the first one of a regular identifier.
bool isWordPart(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return isAsciiLetter(u) || (u >= '0' && u <= '9') || u == '_' || u == '@' || u == '#' || u == '$';
    return c.isLetterOrNumber() || c.isMark();
}

class Scanner
{
public:
    explicit Scanner(const QString& text) : m_text(text) {}

    QVector<TsqlToken> run()
    {
        // Checked before any scanning, which also lets at() use a null QChar to mean only the end
        // of the text.
        if (m_text.contains(QChar(0)))
            throw DatabaseError(
                QStringLiteral("The construct 'NUL character' is not supported by the embedded database."));
        // Only a capacity hint: 300 characters reserve room for 108 tokens.
        m_tokens.reserve(m_text.size() / 3 + 8);
        while (m_pos < m_text.size())
            next();
        return std::move(m_tokens);
    }

private:
    // Past the end this returns a null QChar, which matches none of the tested characters, so
    // lookahead such as c1 and the loops in number() need no separate bounds check.
    QChar at(qsizetype i) const { return i < m_text.size() ? m_text.at(i) : QChar(); }

    void push(Type type, qsizetype start, qsizetype end, const QString& value = QString(), bool national = false)
    {
        TsqlToken token;
        token.type = type;
        token.text = QStringView(m_text).mid(start, end - start);
        token.value = value;
        token.national = national;
        token.position = start;
        m_tokens.push_back(std::move(token));
        // Advancing the cursor here is what moves the loop in run() forward; every branch that
        // does not throw pushes a token at least one character long, so the loop always ends.
        m_pos = end;
    }

    void next()
    {
        const qsizetype start = m_pos;
        const QChar c = at(m_pos);
        const QChar c1 = at(m_pos + 1);

        if (isWhitespace(c)) {
            qsizetype end = start;
            while (end < m_text.size() && isWhitespace(m_text.at(end)))
                ++end;
            push(Type::Whitespace, start, end);
        } else if (c == QLatin1Char('-') && c1 == QLatin1Char('-')) {
            qsizetype end = start + 2;
            while (end < m_text.size() && m_text.at(end) != QLatin1Char('\n') && m_text.at(end) != QLatin1Char('\r'))
                ++end;
            push(Type::Comment, start, end);
        } else if (c == QLatin1Char('/') && c1 == QLatin1Char('*')) {
            blockComment(start);
        } else if ((c == QLatin1Char('N') || c == QLatin1Char('n')) && c1 == QLatin1Char('\'')) {
            string(start, start + 1, true);
        } else if (c == QLatin1Char('\'')) {
            string(start, start, false);
        } else if (c == QLatin1Char('[')) {
            delimitedName(start, QLatin1Char(']'));
        } else if (c == QLatin1Char('"')) {
            delimitedName(start, QLatin1Char('"'));
        } else if (isDigit(c) || (c == QLatin1Char('.') && isDigit(c1) && !followsName())) {
            number(start);
        } else if (isWordStart(c)) {
            qsizetype end = start + 1;
            while (end < m_text.size() && isWordPart(m_text.at(end)))
                ++end;
            push(Type::Word, start, end);
        } else if (c == QLatin1Char('@')) {
            // "@@" starts a system variable name; an "@" with no name after it, as in "@)", raises
            // a syntax error quoting "@)".
            qsizetype end = start + (c1 == QLatin1Char('@') ? 2 : 1);
            const qsizetype nameStart = end;
            while (end < m_text.size() && isWordPart(m_text.at(end)))
                ++end;
            if (end == nameStart)
                syntaxError(m_text.mid(start, end - start + 1));
            push(Type::Variable, start, end);
        } else if (c == QLatin1Char('#')) {
            qsizetype end = start + 1;
            while (end < m_text.size() && isWordPart(m_text.at(end)))
                ++end;
            throw DatabaseError(QStringLiteral("The construct 'temporary table %1' is not supported by the "
                                               "embedded database.")
                                    .arg(quoted(m_text.mid(start, end - start))));
        } else if (c == QLatin1Char('(')) {
            push(Type::LeftParen, start, start + 1);
        } else if (c == QLatin1Char(')')) {
            push(Type::RightParen, start, start + 1);
        } else if (c == QLatin1Char(',')) {
            push(Type::Comma, start, start + 1);
        } else if (c == QLatin1Char('.')) {
            push(Type::Dot, start, start + 1);
        } else if (c == QLatin1Char(';')) {
            push(Type::Semicolon, start, start + 1);
        } else {
            // Characters no branch above recognised end up here, where op() accepts an operator or
            // raises a syntax error.
            op(start);
        }
    }

    // A '.' right after a name or a closing parenthesis joins a multi-part name; elsewhere
    // a '.' before a digit starts a number (.5).
    bool followsName() const
    {
        if (m_tokens.isEmpty() || !m_tokens.last().isSignificant())
            return false;
        const Type type = m_tokens.last().type;
        return type == Type::Word || type == Type::QuotedName || type == Type::RightParen;
    }

    void blockComment(qsizetype start)
    {
        // T-SQL block comments nest.
        int depth = 0;
        qsizetype i = start;
        while (i < m_text.size()) {
            if (m_text.at(i) == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
                ++depth;
                i += 2;
            } else if (m_text.at(i) == QLatin1Char('*') && at(i + 1) == QLatin1Char('/')) {
                --depth;
                i += 2;
                if (depth == 0) {
                    push(Type::Comment, start, i);
                    return;
                }
            } else {
                ++i;
            }
        }
        throw DatabaseError(QStringLiteral("Missing end comment mark '*/'."));
    }

    // start is where the token text begins (at the N of N'...'), quote is the opening quote; a
    // doubled quote adds one quote to value, so 'it''s' has the value it's.
    void string(qsizetype start, qsizetype quote, bool national)
    {
        QString value;
        qsizetype i = quote + 1;
        while (true) {
            if (i >= m_text.size())
                unclosedQuote(value);
            const QChar c = m_text.at(i);
            if (c == QLatin1Char('\'')) {
                if (at(i + 1) == QLatin1Char('\'')) {
                    value += c;
                    i += 2;
                    continue;
                }
                push(Type::String, start, i + 1, value, national);
                return;
            }
            value += c;
            ++i;
        }
    }

    // A doubled closing character stands for one, so [a]]b] has the value a]b; empty names and
    // names longer than 128 characters are rejected.
    void delimitedName(qsizetype start, QChar close)
    {
        QString value;
        qsizetype i = start + 1;
        while (true) {
            if (i >= m_text.size())
                unclosedQuote(value);
            const QChar c = m_text.at(i);
            if (c == close) {
                if (at(i + 1) == close) {
                    value += c;
                    i += 2;
                    continue;
                }
                break;
            }
            value += c;
            ++i;
        }
        if (value.isEmpty())
            throw DatabaseError(QStringLiteral("An object or column name is missing or empty."));
        if (value.size() > 128)
            throw DatabaseError(
                QStringLiteral("The identifier that starts with '%1' is too long. Maximum length is 128.")
                    .arg(value.left(128)));
        push(Type::QuotedName, start, i + 1, value);
    }

    void number(qsizetype start)
    {
        qsizetype i = start;
        while (isDigit(at(i)))
            ++i;
        if (at(i) == QLatin1Char('.')) {
            ++i;
            while (isDigit(at(i)))
                ++i;
        }
        // The exponent is taken only when digits follow, so in "1e+" the cursor stays at the 'e'
        // and the check below rejects "1e".
        if (at(i) == QLatin1Char('e') || at(i) == QLatin1Char('E')) {
            qsizetype j = i + 1;
            if (at(j) == QLatin1Char('+') || at(j) == QLatin1Char('-'))
                ++j;
            if (isDigit(at(j))) {
                while (isDigit(at(j)))
                    ++j;
                i = j;
            }
        }
        // A number glued to a name, a second point or a letter is not a number T-SQL and
        // SQLite read alike (1abc, 1.2.3, 0x1F).
        const QChar after = at(i);
        // Examples: "1.2.3" stops after "1.2" and quotes "1.2."; "0x1F" stops at the 'x' and
        // quotes "0x".
        if (isWordPart(after) || after == QLatin1Char('.'))
            syntaxError(m_text.mid(start, i - start + 1));
        push(Type::Number, start, i);
    }

    // Whether two is one of the character pairs listed one after another in pairs.
    static bool isPair(QStringView two, std::string_view pairs)
    {
        // At the last character of the text two holds one character and matches no pair.
        if (two.size() != 2)
            return false;
        // The pair list is read two characters at a time: "<>!=" yields "<>" and "!=".
        for (size_t i = 0; i + 1 < pairs.size(); i += 2)
            if (two[0] == QLatin1Char(pairs[i]) && two[1] == QLatin1Char(pairs[i + 1]))
                return true;
        return false;
    }

    void op(qsizetype start)
    {
        // Clamped so that an operator at the very end of the text yields a one-character view.
        const QStringView two = QStringView(m_text).mid(start, qMin<qsizetype>(2, m_text.size() - start));
        // <> != !< !> <= >=
        if (isPair(two, "<>!=!<!><=>=")) {
            push(Type::Operator, start, start + 2);
            return;
        }
        // Operators of SQLite or of T-SQL assignments that a query must not carry.
        if (isPair(two, "==||<<>>->+=-=*=/=%=&=|=^="))
            syntaxError(two);
        const char16_t c = m_text.at(start).unicode();
        if (c < 128 && std::string_view("=<>+-*/%&|^~").find(char(c)) != std::string_view::npos) {
            push(Type::Operator, start, start + 1);
            return;
        }
        // Any other character, including a lone '!' or '?', raises a syntax error.
        syntaxError(QStringView(m_text).mid(start, 1));
    }

    // A reference to the caller's string: the scanner and the QStringView texts of the tokens it
    // returns stay valid only while that string lives and is unchanged.
    const QString& m_text;
    qsizetype m_pos = 0;
    QVector<TsqlToken> m_tokens;
};

} // namespace

// A fresh Scanner per call, so run() moving its token vector out never affects a later call.
QVector<TsqlToken> TsqlTokenizer::tokenize(const QString& text)
{
    return Scanner(text).run();
}
