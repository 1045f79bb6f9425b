/*
 * Turns one client statement written in T-SQL into what the embedded engine runs: an SQLite query
 * text, a procedure call with literal arguments, or a new date order for the session. Anything it
 * refuses throws DatabaseError with a server-style message. Translator tokenizes the statement,
 * checks its parentheses and semicolons, then dispatches on the first word. A query is not
 * rewritten as text: its head is analysed first, then one left-to-right walk over the significant
 * tokens keeps a stack of Level records, one per open parenthesis, and records an Edit (a
 * replacement or a prefix) on single tokens. output() finally renders the tokens with their edits
 * and a trailing LIMIT. readDateText turns date text written in a day-month-year order into ISO
 * form.
 */
#include "data/embedded/tsql_adapter.h"

#include "data/database_error.h"
#include "data/embedded/tsql_tokenizer.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Token = TsqlToken;
using Type = TsqlToken::Type;
using Translation = TsqlAdapter::Translation;

// Error texts quote at most this many characters of the offending text.
constexpr qsizetype kQuoteLimit = 100;

// The deepest nesting of parentheses a statement may have. The program's statements nest a few
// levels; far deeper text is refused before any work that grows with the depth.
constexpr int kMaxNesting = 64;

QString clip(QStringView text)
{
    // Error texts copy at most kQuoteLimit characters, so a huge statement cannot produce a huge
    // message.
    return (text.size() > kQuoteLimit ? text.left(kQuoteLimit) : text).toString();
}

// The helpers below all end here, so their messages reach the caller of translate() as
// DatabaseError.
[[noreturn]] void fail(const QString& message)
{
    throw DatabaseError(message);
}

[[noreturn]] void syntaxError(const Token& token)
{
    fail(QStringLiteral("Incorrect syntax near '%1'.").arg(clip(token.text)));
}

[[noreturn]] void notSupported(const QString& construct)
{
    fail(QStringLiteral("The construct '%1' is not supported by the embedded database.").arg(clip(construct)));
}

[[noreturn]] void secondStatement(const Token& token)
{
    fail(QStringLiteral("Only one statement per request is allowed; found '%1'.").arg(clip(token.text)));
}

[[noreturn]] void undeclaredVariable(const Token& token)
{
    fail(QStringLiteral("Must declare the scalar variable \"%1\".").arg(clip(token.text)));
}

[[noreturn]] void conversionFailed()
{
    fail(QStringLiteral("Conversion failed when converting date and/or time from character string."));
}

bool isValidDateOrder(const QString& order)
{
    // True only for a permutation of d, m and y: 'dmy' and 'ymd' pass, 'ddm' fails for want of y,
    // and 'dmyy' fails for its length.
    return order.size() == 3 && order.contains(QLatin1Char('d')) && order.contains(QLatin1Char('m')) &&
           order.contains(QLatin1Char('y'));
}

QString quoteName(QString name)
{
    // Doubles any double quote, so a name a"b becomes "a""b" and cannot end the quoted name early.
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString quoteString(QString value)
{
    // Doubles single quotes: it's becomes 'it''s', which SQLite reads back as the same text.
    return QLatin1Char('\'') + value.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// Whether text is the ASCII word, regardless of the case of either, as SQLite compares names and
// key words (only ASCII letters fold). Words of another length leave at the first comparison,
// which matters here: nearly every word of a statement is tried against several key words.
bool sameAsciiWord(QStringView text, std::string_view word)
{
    if (text.size() != qsizetype(word.size()))
        return false;
    const auto upper = [](char16_t c) {
        // Folds only a to z; any other character, including non-ASCII letters, must match exactly.
        return c >= 'a' && c <= 'z' ? char16_t(c - ('a' - 'A')) : c;
    };
    for (qsizetype i = 0; i < text.size(); ++i)
        if (upper(text[i].unicode()) != upper(char16_t(static_cast<unsigned char>(word[size_t(i)]))))
            return false;
    return true;
}

// The same for the start of text.
bool startsWithAsciiWord(QStringView text, std::string_view word)
{
    return text.size() >= qsizetype(word.size()) && sameAsciiWord(text.first(qsizetype(word.size())), word);
}

// Decides which characters continue a word: ASCII letters, digits, _ and $, and beyond ASCII any
// letter, number or combining mark. append() uses it to keep words apart, and
// substituteParameters() uses it to find where a parameter name ends.
bool isIdentifierChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$';
    return c.isLetterOrNumber() || c.isMark();
}

// A fixed set of ASCII key words, looked up without regard to case and without allocating:
// the adapter asks it for nearly every word of every statement.
class WordSet
{
public:
    WordSet(std::initializer_list<const char*> words)
    {
        // Each word must start with an upper-case ASCII letter and be shorter than 32 characters.
        // The first letter indexes m_lengthsByLetter, and the length is a bit position in a 32-bit
        // mask.
        for (const char* word : words) {
            m_words.emplace_back(word);
            m_lengthsByLetter[word[0] - 'A'] |= 1u << m_words.back().size();
        }
        // Sorted so that contains() can use binary_search.
        std::sort(m_words.begin(), m_words.end());
    }
    bool contains(QStringView word) const
    {
        char upper[32];
        const qsizetype size = word.size();
        // An empty word, or one too long for the 32-byte buffer, is never a key word here.
        if (size == 0 || size >= qsizetype(sizeof upper))
            return false;
        // Most words are names: no key word of the set starts with their letter and has their length.
        char16_t first = word[0].unicode();
        if (first >= 'a' && first <= 'z')
            first = char16_t(first - ('a' - 'A'));
        // Example: no word in statementWords() starts with N, so 'name' (N, 4 letters) is rejected
        // here without being copied.
        if (first < 'A' || first > 'Z' || !(m_lengthsByLetter[first - 'A'] & (1u << size)))
            return false;
        // The word is copied upper-cased into the stack buffer. A non-ASCII character ends the
        // search, since no key word contains one.
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = word[i].unicode();
            if (c >= 'a' && c <= 'z')
                upper[i] = char(c - 'a' + 'A');
            else if (c < 128)
                upper[i] = char(c);
            else
                return false;
        }
        return std::binary_search(m_words.begin(), m_words.end(), std::string_view(upper, size_t(size)));
    }

private:
    std::vector<std::string> m_words;
    quint32 m_lengthsByLetter[26] = {}; // bit n: a word of n letters starts with that letter
};

// T-SQL statements that start a second statement when they appear inside one.
const WordSet& statementWords()
{
    // Consulted by word() for each word after the first. Meeting one of these inside a statement
    // means a second statement follows.
    static const WordSet words = {
        "INSERT",  "UPDATE",   "DELETE",   "EXEC",       "EXECUTE",   "DECLARE",    "CREATE", "ALTER",
        "DROP",    "TRUNCATE", "GRANT",    "REVOKE",     "DENY",      "BEGIN",      "COMMIT", "ROLLBACK",
        "SAVE",    "USE",      "WAITFOR",  "MERGE",      "PRINT",     "RAISERROR",  "THROW",  "DBCC",
        "KILL",    "BACKUP",   "RESTORE",  "CHECKPOINT", "SHUTDOWN",  "RETURN",     "WHILE",  "IF",
        "GOTO",    "BREAK",    "CONTINUE", "OPEN",       "CLOSE",     "DEALLOCATE", "BULK",   "RECONFIGURE",
        "SETUSER", "REVERT",   "READTEXT", "WRITETEXT",  "UPDATETEXT"};
    return words;
}

// Statements refused when a text starts with them: T-SQL batches, transactions, definitions,
// rights and the SQLite statements that reach past one query.
const WordSet& refusedStatements()
{
    // Consulted only for the statement's first word, in run(). BEGIN, COMMIT, ROLLBACK and SAVE
    // get a fuller message from refuseStatement().
    static const WordSet words = {
        "DECLARE",  "BEGIN",      "COMMIT",    "ROLLBACK",   "SAVE",       "GO",      "CREATE",      "ALTER",
        "DROP",     "TRUNCATE",   "GRANT",     "REVOKE",     "DENY",       "ATTACH",  "DETACH",      "PRAGMA",
        "VACUUM",   "REINDEX",    "ANALYZE",   "EXPLAIN",    "REPLACE",    "RELEASE", "SAVEPOINT",   "USE",
        "WAITFOR",  "MERGE",      "PRINT",     "RAISERROR",  "THROW",      "DBCC",    "KILL",        "BACKUP",
        "RESTORE",  "CHECKPOINT", "SHUTDOWN",  "RETURN",     "WHILE",      "IF",      "GOTO",        "BREAK",
        "CONTINUE", "OPEN",       "CLOSE",     "FETCH",      "DEALLOCATE", "BULK",    "RECONFIGURE", "SETUSER",
        "REVERT",   "READTEXT",   "WRITETEXT", "UPDATETEXT", "END"};
    return words;
}

// T-SQL constructs inside a query that SQLite cannot run alike.
const WordSet& refusedConstructs()
{
    // Refused wherever they appear in a query, and the message names the word.
    static const WordSet words = {"OPENROWSET", "OPENQUERY",     "OPENDATASOURCE", "OPENXML", "OUTPUT", "OPTION",
                                  "PIVOT",      "UNPIVOT",       "TABLESAMPLE",    "OFFSET",  "FETCH",  "CONTAINS",
                                  "FREETEXT",   "CONTAINSTABLE", "FREETEXTTABLE",  "COMPUTE", "GO"};
    return words;
}

// SQLite syntax that T-SQL does not have: the server would reject it, so must we.
const WordSet& sqliteOnlyWords()
{
    // These get a plain syntax error, as the server would give for them.
    static const WordSet words = {"LIMIT",    "RETURNING", "GLOB",  "REGEXP", "MATCH",  "NOTNULL", "INDEXED",
                                  "CONFLICT", "NATURAL",   "USING", "RAISE",  "FILTER", "WINDOW"};
    return words;
}

// Words that may follow a table source; any other word after it is the source's alias.
const WordSet& afterTableSource()
{
    // tableFunction() uses this set: a plain word after f(...) that is not in it is taken as the
    // alias the statement gave.
    static const WordSet words = {"WHERE",     "GROUP", "HAVING", "ORDER", "INNER", "LEFT",    "RIGHT",
                                  "FULL",      "CROSS", "OUTER",  "JOIN",  "ON",    "UNION",   "EXCEPT",
                                  "INTERSECT", "WITH",  "OPTION", "FOR",   "PIVOT", "UNPIVOT", "SET"};
    return words;
}

// Words that end a SELECT's column list.
const WordSet& selectListEnd()
{
    // checkSelectList() stops its list at the first of these at the list's own level.
    static const WordSet words = {"FROM",   "WHERE",     "GROUP", "HAVING", "ORDER", "UNION",
                                  "EXCEPT", "INTERSECT", "INTO",  "FOR",    "OPTION"};
    return words;
}

const QStringList& comparisonOperators()
{
    // getdate() uses these to tell a comparison from other uses. !< and !> are rendered as >= and
    // <=.
    static const QStringList operators = {"=", "<>", "!=", "<", "<=", ">", ">=", "!<", "!>"};
    return operators;
}

// The day-month-year order that a CONVERT style reads date text in.
std::optional<QString> orderOfStyle(int style)
{
    // Only styles whose date order is fixed are known, and any other style makes a date conversion
    // unsupported. Example: style 103 gives dmy, so the first number of the text is the day.
    switch (style) {
    case 101:
    case 110:
        return QStringLiteral("mdy");
    case 103:
    case 104:
    case 105:
        return QStringLiteral("dmy");
    case 102:
    case 111:
    case 112:
    case 20:
    case 21:
    case 23:
    case 120:
    case 121:
    case 126:
    case 127:
        return QStringLiteral("ymd");
    default:
        return std::nullopt;
    }
}

// A literal value: what a procedure argument or a table-valued function argument may be.
struct Literal
{
    // value is what a procedure receives; sql is the same value written as SQLite text (used for
    // table-valued function arguments); next is the significant position just after the literal.
    QVariant value;
    QString sql; // the value as an SQLite literal
    int next = 0;
};

class Translator
{
public:
    // m_edits gets one slot per token, including tokens that are not significant, because edits
    // are keyed by token index and output() walks the tokens by index.
    Translator(const QString& statement, const TsqlAdapter::Context& context)
        : m_context(context), m_tokens(TsqlTokenizer::tokenize(statement)), m_edits(m_tokens.size())
    {
        // The session's date order is checked first, so a bad order fails even a statement that
        // uses no date.
        m_dateFormat = context.dateFormat.toLower();
        if (!isValidDateOrder(m_dateFormat))
            fail(QStringLiteral("'%1' is not a valid date format.").arg(clip(context.dateFormat)));
    }

    Translation run()
    {
        // Must run first: it fills m_sig, m_match, m_depth and m_end, which every later step
        // reads.
        checkStructure();
        // A text with nothing significant before its trailing semicolons (empty, or only ';') is
        // refused with the server's message.
        if (m_end == 0)
            fail(QStringLiteral("Command text was not set for the command object."));
        const Token& first = sig(0);
        if (first.type == Type::Word) {
            // The first word alone chooses the kind of statement. WITH is refused because common
            // table expressions are not translated.
            const QString word = first.text.toString().toUpper();
            if (word == QLatin1String("EXEC") || word == QLatin1String("EXECUTE"))
                return execute();
            if (word == QLatin1String("SET"))
                return setOption();
            if (word == QLatin1String("SELECT") || word == QLatin1String("INSERT") || word == QLatin1String("UPDATE") ||
                word == QLatin1String("DELETE"))
                return query(word);
            if (word == QLatin1String("WITH"))
                notSupported(QStringLiteral("WITH (common table expression)"));
            if (refusedStatements().contains(word))
                refuseStatement(word);
        }
        // Anything else must be a name, since T-SQL lets a request start with a procedure's name
        // and no EXEC.
        if (first.type != Type::Word && first.type != Type::QuotedName)
            syntaxError(first);
        const Chain chain = readChain(0);
        // A single remaining part that the context knows as a procedure is a call without EXEC,
        // e.g. 'dbo.p 1' with p in the catalog.
        if (chain.parts.size() - chain.kept == 1 && m_context.isProcedure &&
            m_context.isProcedure(chain.name.toString()))
            return procedureCall(0);
        const int after = chain.last + 1;
        // When what follows the name could be an argument list, or nothing at all, the text is
        // reported as a call of an unknown procedure. Example: 'foo 1' gives "Could not find
        // stored procedure 'foo'." rather than a syntax error.
        const bool looksLikeCall = after >= m_end || sig(after).type == Type::Variable ||
                                   sig(after).type == Type::String || sig(after).type == Type::Number ||
                                   isWord(after, "NULL") || isOperator(after, "-") || isOperator(after, "+");
        if (looksLikeCall)
            fail(QStringLiteral("Could not find stored procedure '%1'.").arg(clip(qualifiedName(chain))));
        syntaxError(first);
    }

private:
    enum class Kind { Select, Insert, Update, Delete };
    enum class Clause { None, Select, From, Other };

    // What the walk knows about one parenthesis level (the statement itself is the outermost).
    struct Level
    {
        // The clause this level is in; isTablePosition() needs From to read a comma as the start
        // of another table.
        Clause clause = Clause::None;
        // The TOP n of this level's SELECT, emitted as LIMIT n when the level closes.
        std::optional<qlonglong> limit;
        // Set by UNION, EXCEPT or INTERSECT. A TOP in a compound select is refused, because a
        // LIMIT at its end would apply to the whole result.
        bool compound = false;
        // A BETWEEN is waiting for its AND, so that word() can record that AND in m_betweenAnd.
        bool betweenOpen = false;
    };

    // A multi-part name: parts are significant positions (-1 for the empty part of a..b).
    struct Chain
    {
        // first and last are the significant positions of the whole name, dots included.
        int first = 0;
        int last = 0;
        QVarLengthArray<int, 4> parts;
        int kept = 0;     // index into parts of the first part that stays after dbo/database removal
        QStringView name; // the last part, unquoted (a view into a token)
    };

    struct Edit
    {
        // When set, output() writes this instead of the token; an empty string deletes the token
        // (see isDeleted()).
        std::optional<QString> replacement;
        // Text written before the token or its replacement, even when the token is deleted.
        QString prefix;
    };

    struct TypeSpec
    {
        QString name; // upper case
        // length and scale come from (n) or (n, s); max is set by (MAX), which leaves length
        // empty.
        std::optional<qlonglong> length;
        bool max = false;
        std::optional<qlonglong> scale;
    };

    // ---- token access ----------------------------------------------------------------

    const Token& sig(int s) const { return m_tokens[m_sig[s]]; }
    // Edits are keyed by this token index, not by significant position.
    int tokenIndex(int s) const { return m_sig[s]; }
    // Bounds-checked, so callers may probe before 0 or past m_end; the helpers below build on it.
    bool isType(int s, Type type) const { return s >= 0 && s < m_end && sig(s).type == type; }
    bool isWord(int s, const char* upper) const { return isType(s, Type::Word) && sameAsciiWord(sig(s).text, upper); }
    bool isOperator(int s, const char* op) const
    {
        return isType(s, Type::Operator) && sig(s).text == QLatin1String(op);
    }
    QString upperWord(int s) const { return isType(s, Type::Word) ? sig(s).text.toString().toUpper() : QString(); }
    // The word at a position as written, or nothing (for look-ups that ignore case).
    QStringView wordAt(int s) const { return isType(s, Type::Word) ? sig(s).text : QStringView(); }
    bool isName(int s) const { return isType(s, Type::Word) || isType(s, Type::QuotedName); }
    QStringView nameValue(int s) const
    {
        return sig(s).type == Type::QuotedName ? QStringView(sig(s).value) : sig(s).text;
    }
    // At the end of the statement, errors point at its last token instead.
    const Token& lastOr(int s) const { return s < m_end ? sig(s) : sig(m_end - 1); }

    void checkStructure()
    {
        // Tokens that are not significant stay in m_tokens for output(), but every position-based
        // look-up skips them.
        for (int i = 0; i < m_tokens.size(); ++i) {
            if (m_tokens[i].isSignificant())
                m_sig.push_back(i);
        }
        const int count = int(m_sig.size());
        m_match.fill(-1, count);
        m_depth.fill(0, count);
        QVector<int> open;
        for (int s = 0; s < count; ++s) {
            const Type type = m_tokens[m_sig[s]].type;
            // A token's depth is the number of parentheses open before it. A ')' is given its '('
            // depth below, so both halves of a pair share one depth and the commas of a list
            // inside them sit one level deeper.
            m_depth[s] = int(open.size());
            if (type == Type::LeftParen) {
                open.push_back(s);
                // Checked as each '(' opens, so a deeply nested text fails as soon as the 65th
                // unclosed '(' is read.
                if (open.size() > kMaxNesting)
                    fail(QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the query "
                                        "or break it up into smaller queries."));
            } else if (type == Type::RightParen) {
                // A ')' with nothing open is a syntax error at that ')'.
                if (open.isEmpty())
                    syntaxError(m_tokens[m_sig[s]]);
                const int o = open.takeLast();
                m_match[o] = s;
                m_match[s] = o;
                m_depth[s] = int(open.size());
            }
        }
        // An unclosed '(' is reported at the innermost one still open.
        if (!open.isEmpty())
            syntaxError(m_tokens[m_sig[open.last()]]);
        m_end = count;
        // Trailing semicolons are dropped: 'SELECT 1;;' counts as one statement, and m_end then
        // ends at its last non-semicolon token.
        while (m_end > 0 && m_tokens[m_sig[m_end - 1]].type == Type::Semicolon)
            --m_end;
        for (int s = 0; s < m_end; ++s) {
            if (sig(s).type != Type::Semicolon)
                continue;
            // A semicolon inside parentheses is a syntax error. One at the top level starts a
            // second statement, reported at the first token after it; the inner loop stops before
            // m_end, because a non-semicolon token always follows within it.
            if (m_depth[s] > 0)
                syntaxError(sig(s));
            int next = s + 1;
            while (sig(next).type == Type::Semicolon)
                ++next;
            secondStatement(sig(next));
        }
    }

    // ---- names -----------------------------------------------------------------------

    Chain readChain(int s) const
    {
        // A name is a word or quoted name followed by .name parts. a..b records -1 for the empty
        // middle part (the default schema), and a...b stops at the second dot.
        if (!isName(s))
            syntaxError(lastOr(s));
        Chain chain;
        chain.first = s;
        chain.parts.push_back(s);
        int p = s;
        while (isType(p + 1, Type::Dot)) {
            if (isName(p + 2)) {
                chain.parts.push_back(p + 2);
                p += 2;
            } else if (isType(p + 2, Type::Dot) && chain.parts.last() != -1) {
                chain.parts.push_back(-1); // a..b: the default schema
                p += 1;
            } else {
                break;
            }
        }
        // A chain ending in dots, as in 'a..', is a syntax error.
        if (chain.parts.last() == -1)
            syntaxError(sig(p));
        chain.last = p;

        const auto partIs = [&](int index, const char* word) {
            const int part = chain.parts[index];
            return part == -1 || sameAsciiWord(nameValue(part), word);
        };
        const int n = int(chain.parts.size());
        // db.dbo.x and db..x must name this session's database (compared without case) and keep
        // only x; dbo.x also keeps x. Example: in a database named db, 'DB.dbo.item' gets kept = 2
        // and name 'item', while 'other.dbo.item' fails as an unknown database.
        if (n >= 3 && partIs(1, "dbo")) {
            const QStringView database = nameValue(chain.parts[0]);
            if (database.compare(m_context.databaseName, Qt::CaseInsensitive) != 0)
                fail(QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.")
                         .arg(clip(database)));
            chain.kept = 2;
        } else if (n >= 2 && chain.parts[0] != -1 && partIs(0, "dbo")) {
            chain.kept = 1;
        }
        // An empty part left after that is an error: 'a.b..c' keeps all four parts, since b is not
        // dbo, and fails here.
        for (int i = chain.kept; i < n; ++i) {
            if (chain.parts[i] == -1)
                syntaxError(sig(chain.last));
        }
        chain.name = nameValue(chain.parts[n - 1]);
        return chain;
    }

    // The parts of a name that remain after dbo and the database, joined (for error texts).
    QString qualifiedName(const Chain& chain) const
    {
        QStringList names;
        for (int i = chain.kept; i < chain.parts.size(); ++i)
            names << nameValue(chain.parts[i]).toString();
        return names.join(QLatin1Char('.'));
    }

    // Drops the dbo schema and the database prefix from the SQLite text.
    void stripChain(const Chain& chain)
    {
        // Deletes from the name's first token through the token before the first kept part, so
        // 'dbo.item' renders as 'item' and any comment in between goes too.
        if (chain.kept > 0)
            deleteTokens(tokenIndex(chain.first), tokenIndex(chain.parts[chain.kept]) - 1);
    }

    QString renderName(int s) const
    {
        return sig(s).type == Type::QuotedName ? quoteName(sig(s).value) : sig(s).text.toString();
    }

    // ---- statements ------------------------------------------------------------------

    [[noreturn]] void refuseStatement(const QString& word)
    {
        static const WordSet transaction = {"TRAN", "TRANSACTION", "WORK", "DISTRIBUTED"};
        // For BEGIN TRAN, COMMIT TRANSACTION and the like, the message names both words.
        const QString next = upperWord(1);
        if ((word == QLatin1String("BEGIN") || word == QLatin1String("COMMIT") || word == QLatin1String("ROLLBACK") ||
             word == QLatin1String("SAVE")) &&
            transaction.contains(next))
            notSupported(word + QLatin1Char(' ') + next);
        notSupported(word);
    }

    Translation execute()
    {
        // EXEC alone is a syntax error. EXEC ('...') and EXEC 'text' would run dynamic SQL and are
        // refused.
        if (m_end < 2)
            syntaxError(sig(0));
        if (isType(1, Type::LeftParen) || isType(1, Type::String))
            notSupported(QStringLiteral("EXEC (string)"));
        if (isType(1, Type::Variable))
            notSupported(QStringLiteral("EXEC @variable"));
        return procedureCall(1);
    }

    Translation procedureCall(int nameStart)
    {
        const Chain chain = readChain(nameStart);
        // Once dbo and the database are removed, a procedure name must be one part; 'x.p' is
        // reported as an unknown procedure.
        if (chain.parts.size() - chain.kept != 1)
            fail(QStringLiteral("Could not find stored procedure '%1'.").arg(clip(qualifiedName(chain))));
        Translation translation;
        translation.kind = Translation::Kind::Procedure;
        translation.call.name = chain.name.toString();
        // The names given so far (views into the statement): a call names a few parameters.
        QVarLengthArray<QStringView, 16> named;
        int p = chain.last + 1;
        while (p < m_end) {
            TsqlAdapter::Argument argument;
            // '@name = value' is a named argument. @@ names are system functions, not parameters,
            // and each name may be given once, compared without case.
            if (isType(p, Type::Variable) && isOperator(p + 1, "=")) {
                const Token& variable = sig(p);
                if (variable.text.startsWith(QLatin1String("@@")))
                    syntaxError(variable);
                const QStringView name = variable.text.mid(1);
                for (const QStringView given : named)
                    if (given.compare(name, Qt::CaseInsensitive) == 0)
                        fail(QStringLiteral("Parameter '%1' was supplied multiple times.").arg(clip(variable.text)));
                named.append(name);
                argument.name = name.toString();
                p += 2;
            } else if (!named.isEmpty()) {
                fail(QStringLiteral("Must pass parameter number %1 and subsequent parameters as '@name = value'. "
                                    "After the form '@name = value' has been used, all subsequent parameters "
                                    "must be passed in the form '@name = value'.")
                         .arg(translation.call.arguments.size() + 1));
            }
            if (p >= m_end)
                syntaxError(sig(p - 1));
            // Arguments must be literals. A variable can only be undeclared here, because a
            // request holds one statement and therefore no DECLARE.
            const std::optional<Literal> literal = readLiteral(p);
            if (!literal) {
                if (isType(p, Type::Variable))
                    undeclaredVariable(sig(p));
                if (isWord(p, "DEFAULT"))
                    notSupported(QStringLiteral("DEFAULT argument"));
                syntaxError(sig(p));
            }
            argument.value = literal->value;
            translation.call.arguments.push_back(argument);
            p = literal->next;
            if (isWord(p, "OUTPUT") || isWord(p, "OUT"))
                notSupported(QStringLiteral("OUTPUT parameter"));
            // A comma must separate arguments and must not end the list: 'p 1,' is a syntax error
            // at the comma.
            if (p >= m_end)
                break;
            if (!isType(p, Type::Comma))
                syntaxError(sig(p));
            ++p;
            if (p >= m_end)
                syntaxError(sig(p - 1));
        }
        return translation;
    }

    // An integer, a decimal (optionally signed), a string or NULL.
    std::optional<Literal> readLiteral(int p) const
    {
        Literal literal;
        // A sign is accepted only before a number: "- 'x'" and '-NULL' are not literals, and the
        // caller reports them.
        bool negative = false;
        int q = p;
        if (isOperator(q, "-") || isOperator(q, "+")) {
            negative = isOperator(q, "-");
            ++q;
            if (!isType(q, Type::Number))
                return std::nullopt;
        }
        if (q >= m_end)
            return std::nullopt;
        const Token& token = sig(q);
        literal.next = q + 1;
        if (token.type == Type::Number) {
            const QString text = (negative ? QStringLiteral("-") : QString()) + token.text.toString();
            bool ok = false;
            // A decimal point or an exponent makes a double, and anything else makes a bigint.
            // Text beyond either range gives the server's overflow error: 9223372036854775808
            // fails as a bigint, while -9223372036854775808 fits because the sign is joined to the
            // text first.
            if (token.text.contains(QLatin1Char('.')) || token.text.contains(QLatin1Char('e')) ||
                token.text.contains(QLatin1Char('E'))) {
                const double value = text.toDouble(&ok);
                if (!ok)
                    fail(QStringLiteral("Arithmetic overflow error converting expression to data type float."));
                literal.value = value;
            } else {
                const qlonglong value = text.toLongLong(&ok);
                if (!ok)
                    fail(QStringLiteral("Arithmetic overflow error converting expression to data type bigint."));
                literal.value = value;
            }
            // Parenthesised so that a negative value cannot join a '-' before it into a comment.
            literal.sql = negative ? QLatin1Char('(') + text + QLatin1Char(')') : text;
            return literal;
        }
        if (negative)
            return std::nullopt;
        if (token.type == Type::String) {
            // The token's value is the string's content with its quotes resolved; sql quotes it
            // again for SQLite.
            literal.value = token.value;
            literal.sql = quoteString(token.value);
            return literal;
        }
        if (isWord(q, "NULL")) {
            literal.value = QVariant();
            literal.sql = QStringLiteral("NULL");
            return literal;
        }
        return std::nullopt;
    }

    Translation setOption()
    {
        if (m_end < 2)
            syntaxError(sig(0));
        // Only SET DATEFORMAT is translated; any other option is named in the refusal.
        if (!isWord(1, "DATEFORMAT"))
            notSupported(QStringLiteral("SET ") +
                         (isType(1, Type::Word) ? sig(1).text.toString().toUpper() : sig(1).text.toString()));
        if (m_end < 3)
            syntaxError(sig(1));
        // The order may be written as a word (dmy) or as a string ('dmy').
        QString value;
        if (isType(2, Type::Word))
            value = sig(2).text.toString();
        else if (isType(2, Type::String))
            value = sig(2).value;
        else
            syntaxError(sig(2));
        value = value.toLower();
        if (!isValidDateOrder(value))
            fail(QStringLiteral("'%1' is not a valid date format.").arg(clip(value)));
        // Nothing may follow the value.
        if (m_end > 3)
            syntaxError(sig(3));
        Translation translation;
        // The new order is returned, not applied: the translator keeps no session state.
        translation.kind = Translation::Kind::SetDateFormat;
        translation.dateFormat = value;
        return translation;
    }

    Translation query(const QString& word)
    {
        // INSERT, UPDATE and DELETE heads are read before the walk. They set m_kind and the
        // positions (m_insertSelect, m_updateSet, m_deleteFrom) that the walk accepts, and they
        // fold date strings given to date columns.
        if (word == QLatin1String("INSERT")) {
            m_kind = Kind::Insert;
            analyseInsert();
        } else if (word == QLatin1String("UPDATE")) {
            m_kind = Kind::Update;
            analyseUpdate();
        } else if (word == QLatin1String("DELETE")) {
            m_kind = Kind::Delete;
            analyseDelete();
        }
        // The outermost level stands for the statement itself.
        m_levels.push_back(Level());
        // step() returns the next position to visit. That position may skip ahead over tokens the
        // step has handled, such as a TOP clause or a table-valued function's arguments.
        for (int s = 0; s < m_end;)
            s = step(s);
        // Balanced parentheses leave only the outermost level here. Its TOP becomes a LIMIT after
        // all other text: 'SELECT TOP 5 a FROM t ORDER BY a' gives 'SELECT a FROM t ORDER BY a
        // LIMIT 5'.
        const Level& top = m_levels.last();
        if (top.limit) {
            if (top.compound)
                notSupported(QStringLiteral("TOP in a UNION"));
            m_tail = QStringLiteral(" LIMIT %1").arg(*top.limit);
        }
        Translation translation;
        translation.kind = Translation::Kind::Query;
        translation.sql = output();
        return translation;
    }

    void analyseInsert()
    {
        int s = 1;
        // T-SQL lets INTO be left out, but SQLite needs it, so it is put before the table name.
        if (isWord(s, "INTO"))
            ++s;
        else if (s < m_end)
            m_edits[tokenIndex(s)].prefix += QStringLiteral("INTO ");
        if (isWord(s, "TOP"))
            notSupported(QStringLiteral("INSERT TOP"));
        // The table's last name part is kept for the date look-ups of its columns.
        const Chain table = readChain(s);
        m_insertTable = table.name.toString();
        s = table.last + 1;
        if (isWord(s, "WITH"))
            refuseWith(s);
        // An optional column list must hold names separated by commas and nothing else up to its
        // ')'.
        if (isType(s, Type::LeftParen)) {
            const int close = m_match[s];
            int p = s + 1;
            while (true) {
                const Chain column = readChain(p);
                m_insertColumns << column.name.toString();
                p = column.last + 1;
                if (p == close)
                    break;
                if (!isType(p, Type::Comma))
                    syntaxError(sig(p));
                ++p;
            }
            s = close + 1;
        }
        if (isWord(s, "VALUES")) {
            int p = s + 1;
            // Each VALUES row is matched with the column list by position. Only an item that is a
            // lone string literal is read as a date, and without a column list nothing is.
            while (isType(p, Type::LeftParen)) {
                const int close = m_match[p];
                const QVector<QPair<int, int>> items = splitList(p + 1, close);
                for (int k = 0; k < items.size() && k < m_insertColumns.size(); ++k) {
                    if (items[k].second - items[k].first == 1 && isType(items[k].first, Type::String))
                        readDateLiteral(m_insertTable, m_insertColumns[k], items[k].first);
                }
                p = close + 1;
                if (!isType(p, Type::Comma))
                    break;
                ++p;
            }
        } else if (isWord(s, "SELECT")) {
            // INSERT ... SELECT: select() accepts a SELECT at this position.
            m_insertSelect = s;
        } else if (isWord(s, "EXEC") || isWord(s, "EXECUTE")) {
            notSupported(QStringLiteral("INSERT ... EXEC"));
        } else if (isWord(s, "OUTPUT")) {
            notSupported(QStringLiteral("OUTPUT"));
        } else if (!(isWord(s, "DEFAULT") && isWord(s + 1, "VALUES"))) {
            syntaxError(lastOr(s));
        }
    }

    void analyseUpdate()
    {
        int s = 1;
        if (isWord(s, "TOP"))
            notSupported(QStringLiteral("UPDATE TOP"));
        const Chain table = readChain(s);
        s = table.last + 1;
        if (isWord(s, "WITH"))
            refuseWith(s);
        // Table hints after the name are refused, and SET must follow.
        if (!isWord(s, "SET"))
            syntaxError(lastOr(s));
        // Remembered so that word() lets this one SET pass; any other SET means a second
        // statement.
        m_updateSet = s;
        int p = s + 1;
        while (true) {
            // T-SQL's SET @v = ... has no variable here to assign.
            if (isType(p, Type::Variable))
                undeclaredVariable(sig(p));
            const Chain column = readChain(p);
            p = column.last + 1;
            if (!isOperator(p, "="))
                syntaxError(lastOr(p));
            // This '=' is an assignment, so getdate() does not take 'SET d = GETDATE()' for a
            // comparison.
            m_assignments.insert(p);
            const int valueStart = p + 1;
            int q = valueStart;
            // The value runs to the next top-level comma or to WHERE, FROM, OUTPUT or OPTION.
            // Parenthesised parts are passed over by their depth.
            while (q < m_end && !(m_depth[q] == 0 && (isType(q, Type::Comma) || isWord(q, "WHERE") ||
                                                      isWord(q, "FROM") || isWord(q, "OUTPUT") || isWord(q, "OPTION"))))
                ++q;
            if (q == valueStart)
                syntaxError(lastOr(q));
            if (q - valueStart == 1 && isType(valueStart, Type::String))
                readDateLiteral(table.name.toString(), column.name.toString(), valueStart);
            // The last assignment is the one not followed by a comma; UPDATE ... FROM is refused
            // here.
            if (!isType(q, Type::Comma)) {
                if (isWord(q, "FROM"))
                    notSupported(QStringLiteral("UPDATE ... FROM"));
                break;
            }
            p = q + 1;
        }
    }

    void analyseDelete()
    {
        int s = 1;
        if (isWord(s, "TOP"))
            notSupported(QStringLiteral("DELETE TOP"));
        // With FROM, its position is kept so that the walk accepts it. Without FROM, 'DELETE t'
        // gets FROM put before the table, as SQLite requires.
        if (isWord(s, "FROM")) {
            m_deleteFrom = s;
            ++s;
        } else if (s < m_end) {
            m_edits[tokenIndex(s)].prefix += QStringLiteral("FROM ");
        }
        // A table name must follow.
        readChain(s);
    }

    // Items of a comma-separated list between two significant positions, at the list's depth.
    QVector<QPair<int, int>> splitList(int begin, int end) const
    {
        // Example: between the parentheses of (1, f(2, 3)) there are two items, 1 and f(2, 3),
        // because the nested commas are skipped by the jump to the matching ')'. An empty range
        // has no items.
        QVector<QPair<int, int>> items;
        if (begin >= end)
            return items;
        int start = begin;
        for (int p = begin; p < end; ++p) {
            if (isType(p, Type::LeftParen))
                p = m_match[p]; // a nested list is not this one's
            else if (isType(p, Type::Comma)) {
                items.push_back({start, p});
                start = p + 1;
            }
        }
        items.push_back({start, end});
        return items;
    }

    // A date string given to a date column is read in the session's order and written as ISO.
    void readDateLiteral(const QString& table, const QString& column, int s)
    {
        // Without a column type look-up, date strings stay as written.
        if (!m_context.columnType)
            return;
        const TsqlAdapter::ColumnType type = m_context.columnType(table, column);
        if (type == TsqlAdapter::ColumnType::Other)
            return;
        // The string is replaced by ISO text in single quotes. A string that cannot be read fails
        // the whole statement with the server's conversion error.
        m_edits[tokenIndex(s)].replacement =
            quoteString(isoDate(sig(s).value, m_dateFormat, type == TsqlAdapter::ColumnType::DateTime));
    }

    static QString isoDate(const QString& text, const QString& order, bool withTime)
    {
        const std::optional<QString> iso = TsqlAdapter::readDateText(text, order);
        if (!iso)
            conversionFailed();
        // A date keeps only YYYY-MM-DD. A date-time without a time gets midnight, so a date-time
        // column receives 'YYYY-MM-DD hh:mm:ss'.
        if (!withTime)
            return iso->left(10);
        return iso->size() == 10 ? *iso + QStringLiteral(" 00:00:00") : *iso;
    }

    [[noreturn]] void refuseWith(int s)
    {
        // For example, WITH (NOLOCK) after a table is named as 'WITH (NOLOCK)' in the message.
        if (isType(s + 1, Type::LeftParen) && isType(s + 2, Type::Word))
            notSupported(QStringLiteral("WITH (%1)").arg(sig(s + 2).text.toString().toUpper()));
        notSupported(QStringLiteral("WITH"));
    }

    // ---- the walk over a query -------------------------------------------------------

    Level& level() { return m_levels.last(); }

    bool isDeleted(int s) const
    {
        // Only an empty replacement means deleted; a token with a non-empty one still takes part
        // in the walk.
        const auto& replacement = m_edits[tokenIndex(s)].replacement;
        return replacement && replacement->isEmpty();
    }

    void deleteTokens(int firstToken, int lastToken)
    {
        // Takes token indices and is inclusive. A range whose first index is past its last, like a
        // Conversion's -1..-2 defaults, changes nothing.
        for (int i = firstToken; i <= lastToken; ++i)
            m_edits[i].replacement = QString();
    }

    void replace(int s, const QString& text) { m_edits[tokenIndex(s)].replacement = text; }

    int step(int s)
    {
        // Tokens removed by earlier steps (TOP, dbo., a folded conversion) are not looked at
        // again.
        if (isDeleted(s))
            return s + 1;
        const Token& token = sig(s);
        switch (token.type) {
        case Type::LeftParen:
            // Each '(' opens a level, whether it starts a subquery, a function's arguments or a
            // list.
            m_levels.push_back(Level());
            return s + 1;
        case Type::RightParen:
            closeLevel(s);
            return s + 1;
        case Type::Variable:
            variable(s);
            return s + 1;
        case Type::Operator:
            // A '+' next to a string literal is refused: T-SQL joins text with it, where SQLite
            // would add numbers.
            if (token.text == QLatin1String("+") && (isType(s - 1, Type::String) || isType(s + 1, Type::String)))
                notSupported(QStringLiteral("+ on text"));
            return s + 1;
        case Type::Word:
            return word(s);
        case Type::QuotedName:
            return name(s);
        default:
            return s + 1;
        }
    }

    void closeLevel(int s)
    {
        // The outermost level is never closed by a ')'.
        if (m_levels.size() < 2)
            syntaxError(sig(s));
        const Level inner = m_levels.takeLast();
        // A subquery's TOP becomes a LIMIT just inside its ')': '(SELECT TOP 1 x FROM t)' gives
        // '(SELECT x FROM t LIMIT 1)'.
        if (inner.limit) {
            if (inner.compound)
                notSupported(QStringLiteral("TOP in a UNION"));
            m_edits[tokenIndex(s)].prefix += QStringLiteral(" LIMIT %1").arg(*inner.limit);
        }
    }

    void variable(int s)
    {
        const QString text = sig(s).text.toString().toUpper();
        // @@IDENTITY maps to SQLite's last inserted row id. Other @@ functions are refused, and
        // any @variable is undeclared.
        if (text == QLatin1String("@@IDENTITY")) {
            replace(s, QStringLiteral("last_insert_rowid()"));
            return;
        }
        if (text.startsWith(QLatin1String("@@")))
            notSupported(text);
        undeclaredVariable(sig(s));
    }

    int word(int s)
    {
        const QStringView w = sig(s).text;
        const auto is = [w](std::string_view upper) {
            return sameAsciiWord(w, upper);
        };
        // Checked in this order, so clause words are handled before the statement-word and name
        // checks below.
        if (is("SELECT"))
            return select(s);
        if (is("FROM")) {
            // At the top level, FROM in an UPDATE is refused, and in a DELETE only the FROM right
            // after DELETE is allowed. A FROM inside a subquery passes.
            if (m_depth[s] == 0 && m_kind == Kind::Update)
                notSupported(QStringLiteral("UPDATE ... FROM"));
            if (m_depth[s] == 0 && m_kind == Kind::Delete && s != m_deleteFrom)
                notSupported(QStringLiteral("DELETE ... FROM"));
            level().clause = Clause::From;
            return s + 1;
        }
        // Leaving FROM this way tells isTablePosition() that a comma no longer starts a table.
        if (is("WHERE") || is("GROUP") || is("HAVING") || is("ORDER") || is("VALUES")) {
            level().clause = Clause::Other;
            return s + 1;
        }
        // Marks the level as compound, so that a TOP at the same level fails.
        if (is("UNION") || is("EXCEPT") || is("INTERSECT")) {
            level().compound = true;
            level().clause = Clause::Other;
            return s + 1;
        }
        if (is("BETWEEN")) {
            level().betweenOpen = true;
            return s + 1;
        }
        // Only the AND that closes a BETWEEN is recorded; getdate() needs it to see 'BETWEEN x AND
        // GETDATE()' as a comparison.
        if (is("AND")) {
            if (level().betweenOpen) {
                m_betweenAnd.insert(s);
                level().betweenOpen = false;
            }
            return s + 1;
        }
        if (is("IS")) {
            // T-SQL knows only IS [NOT] NULL; SQLite's IS compares any two values.
            if (!(isWord(s + 1, "NULL") || (isWord(s + 1, "NOT") && isWord(s + 2, "NULL"))))
                syntaxError(lastOr(s + 1));
            return s + 1;
        }
        // INTO is accepted only right after INSERT; SELECT ... INTO is refused.
        if (is("INTO")) {
            if (s == 1 && m_kind == Kind::Insert)
                return s + 1;
            notSupported(QStringLiteral("SELECT ... INTO"));
        }
        if (is("SET")) {
            if (s == m_updateSet)
                return s + 1;
            secondStatement(sig(s));
        }
        // A TOP reaches this point only where select() did not take it, that is, anywhere but
        // right after SELECT [ALL|DISTINCT].
        if (is("TOP"))
            notSupported(QStringLiteral("TOP"));
        if (is("WITH"))
            refuseWith(s);
        if (is("APPLY"))
            notSupported(isType(s - 1, Type::Word) ? sig(s - 1).text.toString().toUpper() + QStringLiteral(" APPLY")
                                                   : QStringLiteral("APPLY"));
        if (is("FOR"))
            notSupported(isType(s + 1, Type::Word) ? QStringLiteral("FOR ") + sig(s + 1).text.toString().toUpper()
                                                   : QStringLiteral("FOR"));
        // The first word was already judged by run(), hence s > 0.
        if (s > 0 && statementWords().contains(w))
            secondStatement(sig(s));
        if (refusedConstructs().contains(w))
            notSupported(w.toString().toUpper());
        if (sqliteOnlyWords().contains(w))
            syntaxError(sig(s));
        // Any other word is read as a name.
        return name(s);
    }

    int select(int s)
    {
        // A SELECT may start the statement, follow INSERT's table, open a parenthesis or follow a
        // set operator. 'SELECT 1 SELECT 2' is reported as a second statement.
        const bool allowed = s == 0 || s == m_insertSelect || isType(s - 1, Type::LeftParen) ||
                             isWord(s - 1, "UNION") || isWord(s - 1, "EXCEPT") || isWord(s - 1, "INTERSECT") ||
                             (isWord(s - 1, "ALL") && isWord(s - 2, "UNION"));
        if (!allowed)
            secondStatement(sig(s));
        level().clause = Clause::Select;
        int q = s + 1;
        if (isWord(q, "ALL") || isWord(q, "DISTINCT"))
            ++q;
        // TOP is consumed here, before the walk could refuse it in word().
        if (isWord(q, "TOP"))
            q = top(q);
        checkSelectList(s, q);
        // The walk resumes after ALL, DISTINCT and TOP, at the first column of the list.
        return q;
    }

    // TOP (n) / TOP n: removed here, LIMIT n added at the end of its SELECT.
    int top(int q)
    {
        int r = q + 1;
        int number = -1;
        if (isType(r, Type::LeftParen)) {
            const int close = m_match[r];
            // Only TOP (n) with a single number is translated: TOP (n + 1) and TOP (@v) are
            // refused.
            if (close != r + 2 || !isType(r + 1, Type::Number))
                notSupported(QStringLiteral("TOP (expression)"));
            number = r + 1;
            r = close + 1;
        } else if (isType(r, Type::Number)) {
            number = r;
            ++r;
        } else {
            syntaxError(lastOr(r));
        }
        // Only TOP 100 PERCENT is accepted, and since it keeps every row it adds no LIMIT.
        const bool percent = isWord(r, "PERCENT");
        if (percent)
            ++r;
        if (isWord(r, "WITH"))
            notSupported(QStringLiteral("TOP ... WITH TIES"));
        const QStringView text = sig(number).text;
        if (percent) {
            if (text.toDouble() != 100.0)
                notSupported(QStringLiteral("TOP %1 PERCENT").arg(text));
        } else {
            bool ok = false;
            const qlonglong rows = text.toLongLong(&ok);
            // TOP 1.5 fails here, because a decimal does not parse as an integer.
            if (!ok)
                fail(QStringLiteral("The number of rows provided for a TOP or FETCH clauses row count parameter "
                                    "must be an integer."));
            // A level that already has a limit has met another TOP, which only a compound select
            // can give.
            if (level().limit)
                notSupported(QStringLiteral("TOP in a UNION"));
            level().limit = rows;
        }
        // Deletes from TOP through the token before the first one after the clause, comments
        // included; at the end of the statement, it deletes through the last token.
        const int lastToken = r < m_end ? tokenIndex(r) - 1 : tokenIndex(r - 1);
        deleteTokens(tokenIndex(q), lastToken);
        return r;
    }

    void checkSelectList(int select, int first)
    {
        const int depth = m_depth[select];
        // Only the list's own level is read: nested parentheses are stepped over whole, so the
        // walk stays linear however deep subqueries nest.
        int end = first;
        // The list runs while tokens are at the SELECT's depth or deeper. It stops at a ')' that
        // closes the enclosing level or at a clause word.
        while (end < m_end && m_depth[end] >= depth && !selectListEnd().contains(wordAt(end)))
            end = isType(end, Type::LeftParen) ? m_match[end] + 1 : end + 1;
        const QVector<QPair<int, int>> items = splitList(first, end);
        for (int k = 0; k < items.size(); ++k) {
            const int a = items[k].first;
            const int b = items[k].second;
            // T-SQL's 'alias = expression' form is refused, since SQLite would read it as a
            // comparison.
            if (b - a >= 2 && (isName(a) || isType(a, Type::String)) && isOperator(a + 1, "="))
                notSupported(QStringLiteral("column alias = expression"));
            // For INSERT ... SELECT at the top level, a lone string in column k is read as a date
            // for the k-th listed column.
            if (m_kind == Kind::Insert && depth == 0 && k < m_insertColumns.size() && b - a == 1 &&
                isType(a, Type::String))
                readDateLiteral(m_insertTable, m_insertColumns[k], a);
        }
    }

    bool isTablePosition(int first) const
    {
        const int p = first - 1;
        // A name opens a table source after FROM or JOIN, or after a comma while the level is in
        // its FROM clause.
        return isWord(p, "FROM") || isWord(p, "JOIN") ||
               (isType(p, Type::Comma) && m_levels.last().clause == Clause::From);
    }

    int name(int s)
    {
        const Chain chain = readChain(s);
        // SQLite's own tables and pragma functions are no objects of the database.
        for (int part : chain.parts) {
            if (part < 0 || !isName(part))
                continue;
            const QStringView value = nameValue(part);
            if (startsWithAsciiWord(value, "sqlite_") || startsWithAsciiWord(value, "pragma_"))
                fail(QStringLiteral("Invalid object name '%1'.").arg(clip(value)));
        }
        stripChain(chain);
        const int after = chain.last + 1;
        const bool single = chain.parts.size() - chain.kept == 1;
        // Only an unquoted single name counts as a built-in: [GETDATE]() is left as written.
        const bool builtinName = single && isType(chain.last, Type::Word);
        if (!isType(after, Type::LeftParen)) {
            // ISNULL without '(' would be SQLite's postfix operator, which T-SQL does not have.
            if (builtinName && sameAsciiWord(chain.name, "ISNULL"))
                syntaxError(sig(chain.last));
            return after;
        }
        const auto builtinIs = [&](std::string_view upper) {
            return builtinName && sameAsciiWord(chain.name, upper);
        };
        // A call in a table position is an inline table-valued function; elsewhere it is a scalar
        // function.
        if (isTablePosition(chain.first))
            return tableFunction(chain, after);
        if (builtinIs("ISNULL")) {
            // IFNULL is SQLite's two-argument form of ISNULL.
            replace(chain.last, QStringLiteral("IFNULL"));
        } else if (builtinIs("GETDATE")) {
            return getdate(chain, after);
        } else if (builtinIs("SCOPE_IDENTITY")) {
            // The parentheses must be empty.
            if (m_match[after] != after + 1)
                fail(QStringLiteral("The scope_identity function requires 0 argument(s)."));
            replace(chain.last, QStringLiteral("last_insert_rowid"));
        } else if (builtinIs("CONVERT")) {
            return convert(chain.last, after);
        } else if (builtinIs("CAST")) {
            return cast(chain.last, after);
        }
        // Returning the '(' lets the walk open a level and translate the arguments.
        return after;
    }

    // GETDATE(): the local time stamp, or today's date where it is compared, so that a date
    // column compared with it counts its whole day.
    int getdate(const Chain& chain, int open)
    {
        if (m_match[open] != open + 1)
            fail(QStringLiteral("The getdate function requires 0 argument(s)."));
        const int prev = chain.first - 1;
        const int next = open + 2;
        const auto isArithmetic = [&](int p) {
            return isOperator(p, "+") || isOperator(p, "-");
        };
        // GETDATE() + 1 and the like are refused.
        if (isArithmetic(prev) || isArithmetic(next))
            notSupported(QStringLiteral("GETDATE() arithmetic"));
        const auto isComparison = [&](int p) {
            return isType(p, Type::Operator) && comparisonOperators().contains(sig(p).text) &&
                   !m_assignments.contains(p);
        };
        // A comparison on either side is a comparison operator not recorded as an assignment, or a
        // BETWEEN, or the AND that closes one.
        const bool compared = isComparison(prev) || isWord(prev, "BETWEEN") || m_betweenAnd.contains(prev) ||
                              isComparison(next) || isWord(next, "BETWEEN") ||
                              (isWord(next, "NOT") && isWord(next + 1, "BETWEEN"));
        // Example: 'WHERE d >= GETDATE()' gives plam_today(), while 'SELECT GETDATE()' gives
        // plam_getdate(). The returned '(' is walked as usual.
        replace(chain.last, compared ? QStringLiteral("plam_today") : QStringLiteral("plam_getdate"));
        return open;
    }

    TypeSpec readType(int begin, int end) const
    {
        // The range must start with the type's name.
        if (begin >= end || !isType(begin, Type::Word))
            syntaxError(lastOr(begin));
        TypeSpec type;
        type.name = sig(begin).text.toString().toUpper();
        int p = begin + 1;
        if (isType(p, Type::LeftParen)) {
            const int close = m_match[p];
            // The accepted forms are (MAX), (n) with n above zero, and (n, s); anything else
            // inside is a syntax error.
            if (isWord(p + 1, "MAX")) {
                type.max = true;
            } else if (isType(p + 1, Type::Number)) {
                bool ok = false;
                type.length = sig(p + 1).text.toLongLong(&ok);
                if (!ok || *type.length <= 0)
                    syntaxError(sig(p + 1));
            } else {
                syntaxError(lastOr(p + 1));
            }
            if (isType(p + 2, Type::Comma)) {
                bool ok = false;
                type.scale = isType(p + 3, Type::Number) ? sig(p + 3).text.toLongLong(&ok) : 0;
                if (!ok || p + 4 != close)
                    syntaxError(lastOr(p + 3));
            } else if (p + 2 != close) {
                syntaxError(lastOr(p + 2));
            }
            p = close + 1;
        }
        // Nothing may follow the type inside the given range.
        if (p != end)
            syntaxError(lastOr(p));
        return type;
    }

    // CONVERT(type, value[, style])
    int convert(int nameS, int open)
    {
        const int close = m_match[open];
        QVector<int> commas;
        // Only commas at CONVERT's own level count; those inside nested parentheses belong to its
        // arguments.
        for (int p = open + 1; p < close; ++p) {
            if (isType(p, Type::LeftParen))
                p = m_match[p];
            else if (isType(p, Type::Comma))
                commas.push_back(p);
        }
        if (commas.isEmpty() || commas.size() > 2)
            fail(QStringLiteral("The convert function requires 2 to 3 arguments."));
        const TypeSpec type = readType(open + 1, commas[0]);
        const int exprFirst = commas[0] + 1;
        const int exprEnd = commas.size() == 2 ? commas[1] : close;
        if (exprFirst >= exprEnd)
            syntaxError(sig(exprEnd));
        std::optional<int> style;
        if (commas.size() == 2) {
            bool ok = false;
            // The style must be one number token right before ')'; CONVERT(DATE, x, @s) is
            // refused.
            const int value =
                close == commas[1] + 2 && isType(commas[1] + 1, Type::Number) ? sig(commas[1] + 1).text.toInt(&ok) : 0;
            if (!ok)
                notSupported(QStringLiteral("CONVERT style expression"));
            style = value;
        }
        Conversion conversion;
        conversion.function = QStringLiteral("CONVERT");
        conversion.name = nameS;
        conversion.open = open;
        conversion.close = close;
        conversion.exprFirst = exprFirst;
        conversion.exprEnd = exprEnd;
        // These are token ranges to delete: the head runs from after '(' to the comma before the
        // value, and the style from after the value's last token to before ')'.
        conversion.headFirst = tokenIndex(open) + 1;
        conversion.headLast = tokenIndex(exprFirst) - 1;
        if (style) {
            conversion.styleFirst = tokenIndex(exprEnd - 1) + 1;
            conversion.styleLast = tokenIndex(close) - 1;
        }
        conversion.style = style;
        return applyConversion(conversion, type);
    }

    // CAST(value AS type)
    int cast(int nameS, int open)
    {
        const int close = m_match[open];
        int as = -1;
        // The last AS at CAST's own level separates the value from the type.
        for (int p = open + 1; p < close; ++p) {
            if (isType(p, Type::LeftParen))
                p = m_match[p];
            else if (isWord(p, "AS"))
                as = p;
        }
        // CAST(x) and CAST(AS INT) are syntax errors.
        if (as < 0 || as == open + 1)
            syntaxError(sig(as < 0 ? close : as));
        const TypeSpec type = readType(as + 1, close);
        Conversion conversion;
        conversion.function = QStringLiteral("CAST");
        conversion.name = nameS;
        conversion.open = open;
        conversion.close = close;
        conversion.exprFirst = open + 1;
        conversion.exprEnd = as;
        // The tail runs from after the value's last token up to ')'.
        conversion.tailFirst = tokenIndex(as - 1) + 1;
        conversion.tailLast = tokenIndex(close) - 1;
        return applyConversion(conversion, type);
    }

    struct Conversion
    {
        QString function;
        // These are significant positions of the name, its parentheses and the value; the ranges
        // below are token indices.
        int name = 0;
        int open = 0;
        int close = 0;
        int exprFirst = 0;
        int exprEnd = 0;
        int headFirst = -1; // tokens to drop before the value (CONVERT's type)
        int headLast = -2;
        int styleFirst = -1; // CONVERT's ", style"
        int styleLast = -2;
        int tailFirst = -1; // CAST's "AS type"
        int tailLast = -2;
        std::optional<int> style;
    };

    int applyConversion(const Conversion& c, const TypeSpec& type)
    {
        static const WordSet dateTypes = {"DATE"};
        static const WordSet dateTimeTypes = {"DATETIME", "SMALLDATETIME", "DATETIME2"};
        static const WordSet textTypes = {"VARCHAR", "NVARCHAR", "CHAR", "NCHAR"};
        static const WordSet integerTypes = {"INT", "BIGINT", "SMALLINT", "TINYINT"};
        static const WordSet realTypes = {"FLOAT", "REAL"};
        static const WordSet decimalTypes = {"DECIMAL", "NUMERIC"};
        static const WordSet moneyTypes = {"MONEY", "SMALLMONEY"};

        const auto dropHead = [&] {
            deleteTokens(c.headFirst, c.headLast);
            deleteTokens(c.tailFirst, c.tailLast);
        };
        const auto dropStyle = [&] {
            deleteTokens(c.styleFirst, c.styleLast);
        };
        Edit& close = m_edits[tokenIndex(c.close)];

        // Date types take the CONVERT style's order if there is one, otherwise the session's.
        if (dateTypes.contains(type.name) || dateTimeTypes.contains(type.name)) {
            const bool withTime = dateTimeTypes.contains(type.name);
            QString order = m_dateFormat;
            if (c.style) {
                const std::optional<QString> styleOrder = orderOfStyle(*c.style);
                if (!styleOrder)
                    notSupported(QStringLiteral("%1 style %2").arg(c.function).arg(*c.style));
                order = *styleOrder;
            }
            // A lone string literal is folded now: CONVERT(DATE, 'text', 103) becomes a quoted ISO
            // date. Everything after the name through ')' is deleted, and the walk skips it.
            if (c.exprEnd - c.exprFirst == 1 && isType(c.exprFirst, Type::String)) {
                replace(c.name, quoteString(isoDate(sig(c.exprFirst).value, order, withTime)));
                deleteTokens(tokenIndex(c.name) + 1, tokenIndex(c.close));
                return c.close + 1;
            }
            // Any other value is converted when the statement runs: CONVERT(DATE, col, 103)
            // becomes plam_to_date(col, 'dmy'), with the order added before ')'.
            replace(c.name, withTime ? QStringLiteral("plam_to_datetime") : QStringLiteral("plam_to_date"));
            dropHead();
            dropStyle();
            close.prefix += QStringLiteral(", '%1'").arg(order);
            return c.open;
        }
        if (textTypes.contains(type.name)) {
            // Without a length the server converts to 30 characters.
            const std::optional<qlonglong> length =
                type.max ? std::nullopt : std::optional<qlonglong>(type.length.value_or(30));
            // Example: CONVERT(VARCHAR(10), x) becomes substr(plam_to_text(x, NULL), 1, 10). With
            // a style, the style stays as the second argument, and VARCHAR(MAX) leaves out substr.
            replace(c.name, QStringLiteral("plam_to_text"));
            if (length)
                m_edits[tokenIndex(c.name)].prefix += QStringLiteral("substr(");
            dropHead();
            if (!c.style)
                close.prefix += QStringLiteral(", NULL");
            close.replacement = length ? QStringLiteral("), 1, %1)").arg(*length) : QStringLiteral(")");
            return c.open;
        }
        // Every other target becomes a SQLite CAST, with the type written in the closing
        // replacement: CAST(x AS INT) gives CAST(x AS INTEGER).
        replace(c.name, QStringLiteral("CAST"));
        dropHead();
        dropStyle();
        if (integerTypes.contains(type.name)) {
            close.replacement = QStringLiteral(" AS INTEGER)");
        } else if (realTypes.contains(type.name)) {
            close.replacement = QStringLiteral(" AS REAL)");
        } else if (decimalTypes.contains(type.name) || moneyTypes.contains(type.name)) {
            // The server rounds to the type's scale: 0 unless given, 4 for money.
            const qlonglong scale = moneyTypes.contains(type.name) ? 4 : type.scale.value_or(0);
            // Example: CONVERT(DECIMAL(9, 2), x) gives ROUND(CAST(x AS REAL), 2).
            m_edits[tokenIndex(c.name)].prefix += QStringLiteral("ROUND(");
            close.replacement = QStringLiteral(" AS REAL), %1)").arg(scale);
        } else if (type.name == QLatin1String("BIT")) {
            // Any value but zero converts to 1.
            m_edits[tokenIndex(c.name)].prefix += QStringLiteral("(");
            close.replacement = QStringLiteral(" AS REAL) <> 0)");
        } else {
            // Types outside these sets, such as TIME, are refused.
            notSupported(QStringLiteral("%1 to %2").arg(c.function, type.name));
        }
        return c.open;
    }

    // An inline table-valued function in FROM: replaced by its body with the arguments in place.
    int tableFunction(const Chain& chain, int open)
    {
        const int close = m_match[open];
        // Once dbo and the database are removed, the function must be named by one part.
        if (chain.parts.size() - chain.kept != 1)
            fail(QStringLiteral("Invalid object name '%1'.").arg(clip(qualifiedName(chain))));
        const std::optional<TsqlAdapter::InlineFunction> function =
            m_context.function ? m_context.function(chain.name.toString()) : std::nullopt;
        if (!function) {
            // With no such function, text like 'FROM t (NOLOCK)' is reported as an unsupported
            // table hint.
            if (close == open + 2 && isType(open + 1, Type::Word))
                notSupported(QStringLiteral("table hint (%1)").arg(sig(open + 1).text.toString().toUpper()));
            fail(QStringLiteral("Invalid object name '%1'.").arg(clip(qualifiedName(chain))));
        }
        QStringList arguments;
        int p = open + 1;
        // The arguments must be literals separated by commas, with no trailing comma.
        while (p < close) {
            const std::optional<Literal> literal = readLiteral(p);
            if (!literal || literal->next > close)
                fail(QStringLiteral("The arguments of the table-valued function %1 must be literal values; "
                                    "found '%2'.")
                         .arg(clip(chain.name), clip(sig(p).text)));
            arguments << literal->sql;
            p = literal->next;
            if (p == close)
                break;
            if (!isType(p, Type::Comma))
                fail(QStringLiteral("The arguments of the table-valued function %1 must be literal values; "
                                    "found '%2'.")
                         .arg(clip(chain.name), clip(sig(p).text)));
            ++p;
            if (p == close)
                syntaxError(sig(close));
        }
        // The count must match the function's parameters exactly; parameters have no defaults.
        if (arguments.size() < function->parameters.size())
            fail(QStringLiteral("An insufficient number of arguments were supplied for the procedure or "
                                "function %1.")
                     .arg(clip(chain.name)));
        if (arguments.size() > function->parameters.size())
            fail(QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(clip(chain.name)));

        const QString body = substituteParameters(function->body, function->parameters, arguments);
        const int next = close + 1;
        // An alias the statement gives is kept. Otherwise the function's own name becomes the
        // alias, so columns can still be qualified by it: 'FROM f(1) WHERE ...' gives 'FROM (body)
        // AS f WHERE ...'.
        const bool ownAlias = isWord(next, "AS") || isType(next, Type::QuotedName) ||
                              (isType(next, Type::Word) && !afterTableSource().contains(wordAt(next)));
        QString text = QLatin1Char('(') + body + QLatin1Char(')');
        if (!ownAlias)
            text += QStringLiteral(" AS ") + renderName(chain.last);
        // Each token from the name through ')' is deleted, and the first one takes the
        // parenthesised body.
        deleteTokens(tokenIndex(chain.first), tokenIndex(close));
        m_edits[tokenIndex(chain.first)].replacement = text;
        // The walk resumes after ')': the body is SQLite text from the catalog and is not
        // translated again.
        return close + 1;
    }

    // Puts the argument literals in place of @parameters in an SQLite function body, leaving
    // strings, quoted names and comments alone.
    static QString substituteParameters(const QString& body, const QStringList& parameters,
                                        const QStringList& arguments)
    {
        QString out;
        qsizetype i = 0;
        const qsizetype n = body.size();
        // Copies a quoted stretch whole. A doubled quote inside '...', "..." or `...` stays inside
        // it, while ] ends a bracketed name at once; an unterminated stretch runs to the end.
        const auto copyQuoted = [&](QChar close) {
            out += body.at(i++);
            while (i < n) {
                const QChar c = body.at(i++);
                out += c;
                if (c == close) {
                    if (i < n && body.at(i) == close && close != QLatin1Char(']')) {
                        out += body.at(i++);
                        continue;
                    }
                    return;
                }
            }
        };
        while (i < n) {
            const QChar c = body.at(i);
            const QChar c1 = i + 1 < n ? body.at(i + 1) : QChar();
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
                copyQuoted(c);
            } else if (c == QLatin1Char('[')) {
                copyQuoted(QLatin1Char(']'));
            } else if (c == QLatin1Char('-') && c1 == QLatin1Char('-')) {
                // A -- comment is copied up to the line break, which the main loop then copies.
                while (i < n && body.at(i) != QLatin1Char('\n'))
                    out += body.at(i++);
            } else if (c == QLatin1Char('/') && c1 == QLatin1Char('*')) {
                const qsizetype end = body.indexOf(QLatin1String("*/"), i + 2);
                const qsizetype stop = end < 0 ? n : end + 2;
                out += body.mid(i, stop - i);
                i = stop;
            } else if (c == QLatin1Char('@')) {
                // The parameter name runs over identifier characters and is matched without case;
                // an unknown name fails.
                qsizetype j = i + 1;
                while (j < n && isIdentifierChar(body.at(j)))
                    ++j;
                const QString parameter = body.mid(i + 1, j - i - 1);
                qsizetype index = -1;
                for (qsizetype k = 0; k < parameters.size(); ++k) {
                    if (parameters[k].compare(parameter, Qt::CaseInsensitive) == 0)
                        index = k;
                }
                if (index < 0)
                    fail(QStringLiteral("Must declare the scalar variable \"@%1\".").arg(clip(parameter)));
                // Each argument is wrapped in parentheses, so a negative literal already rendered
                // as (-5) ends up as ((-5)).
                out += QLatin1Char('(') + arguments[index] + QLatin1Char(')');
                i = j;
            } else {
                out += c;
                ++i;
            }
        }
        return out;
    }

    // ---- output ----------------------------------------------------------------------

    // Appends a token's SQLite form to the output.
    static void render(QString& out, const Token& token)
    {
        switch (token.type) {
        case Type::Comment:
            // A comment becomes one space, so it still separates the tokens around it but never
            // reaches SQLite.
            append(out, u" ");
            return;
        case Type::Word:
            // T-SQL names may hold '@' and '#', which SQLite would read as parameters.
            if (token.text.contains(QLatin1Char('@')) || token.text.contains(QLatin1Char('#')))
                append(out, quoteName(token.text.toString()));
            else
                append(out, token.text);
            return;
        case Type::QuotedName:
            append(out, quoteName(token.value));
            return;
        case Type::String:
            // N'text' loses its N prefix; the quotes are kept as written.
            append(out, token.national ? token.text.mid(1) : token.text);
            return;
        case Type::Operator:
            // SQLite lacks !< and !>, so they are written as their equivalents >= and <=.
            if (token.text == QLatin1String("!<"))
                append(out, u">=");
            else if (token.text == QLatin1String("!>"))
                append(out, u"<=");
            else
                append(out, token.text);
            return;
        default:
            append(out, token.text);
            return;
        }
    }

    // Appends a piece of output, keeping apart what was apart in the statement: two names
    // must not merge, a name must not become a blob prefix (x'..'), and no comment may appear.
    static void append(QString& out, QStringView piece)
    {
        if (piece.isEmpty())
            return;
        if (!out.isEmpty()) {
            const QChar last = out.back();
            const QChar first = piece.front();
            // Examples: 'a' then 'b' gives 'a b'. 'x' then a string gives x '...' rather than a
            // blob literal. '-' then '-1' gives '- -1' rather than a comment. '/' then '*' also
            // gets a space.
            const bool merge = (isIdentifierChar(last) && (isIdentifierChar(first) || first == QLatin1Char('\''))) ||
                               (last == QLatin1Char('-') && first == QLatin1Char('-')) ||
                               (last == QLatin1Char('/') && first == QLatin1Char('*'));
            if (merge)
                out += QLatin1Char(' ');
        }
        out += piece;
    }

    QString output() const
    {
        QString out;
        // Output covers the tokens from the first significant one to the last one before the
        // trailing semicolons, with whatever lies between them.
        const int first = tokenIndex(0);
        const int last = tokenIndex(m_end - 1);
        // Room for the statement's text plus some growth from edits.
        out.reserve(m_tokens[last].position + m_tokens[last].text.size() + 64);
        for (int i = first; i <= last; ++i) {
            const Edit& edit = m_edits[i];
            // A token's prefix comes before its replacement and is written even when the token is
            // deleted.
            append(out, edit.prefix);
            if (edit.replacement)
                append(out, *edit.replacement);
            else
                render(out, m_tokens[i]);
        }
        // The top-level LIMIT comes after all tokens.
        append(out, m_tail);
        return out;
    }

    // A reference: the Translator must not outlive the context it was given; translate() uses it
    // for one call only.
    const TsqlAdapter::Context& m_context;
    QString m_dateFormat;
    QVector<Token> m_tokens;
    QVector<Edit> m_edits;
    // Maps significant positions to token indices.
    QVector<int> m_sig;
    // For each parenthesis, the position of its partner; -1 for other tokens.
    QVector<int> m_match;
    QVector<int> m_depth;
    // Count of significant tokens without trailing semicolons; isType() treats positions from here
    // on as out of range.
    int m_end = 0;

    Kind m_kind = Kind::Select;
    QVector<Level> m_levels;
    // Positions of the ANDs that close a BETWEEN.
    QSet<int> m_betweenAnd;
    // Positions of UPDATE's assignment '=' signs.
    QSet<int> m_assignments;
    // Appended after all tokens (the LIMIT of a top-level TOP).
    QString m_tail;

    QString m_insertTable;
    QStringList m_insertColumns;
    // -1 where the statement has no such position.
    int m_insertSelect = -1;
    int m_updateSet = -1;
    int m_deleteFrom = -1;
};

} // namespace

TsqlAdapter::Translation TsqlAdapter::translate(const QString& statement, const Context& context)
{
    // A fresh Translator per statement. Anything refused leaves as DatabaseError, with no partial
    // result.
    return Translator(statement, context).run();
}

std::optional<QString> TsqlAdapter::readDateText(const QString& text, const QString& dateFormat)
{
    const QString order = dateFormat.toLower();
    // An order that is not a permutation of d, m and y reads nothing.
    if (!isValidDateOrder(order))
        return std::nullopt;
    const QString t = text.trimmed();

    // ISO-like text is always read year first, whatever the order; its time may follow a T or
    // spaces.
    static const QRegularExpression iso(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})(?:(?:T| +)(.+))?$"));
    // YYYYMMDD with no separators is also read year first.
    static const QRegularExpression compact(QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})(?: +(.+))?$"));
    // Other text must use the same separator twice, so 5/4-yyyy does not match.
    static const QRegularExpression separated(
        QStringLiteral("^([0-9]{1,4})([./-])([0-9]{1,4})\\2([0-9]{1,4})(?: +(.+))?$"));
    static const QRegularExpression clock(
        QStringLiteral("^([0-9]{1,2}):([0-9]{2})(?::([0-9]{2})(?:\\.[0-9]{1,7})?)? *([AaPp][Mm])?$"));

    int year = 0;
    int month = 0;
    int day = 0;
    QString timeText;
    if (const QRegularExpressionMatch m = iso.match(t); m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
        timeText = m.captured(4);
    } else if (const QRegularExpressionMatch m = compact.match(t); m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
        timeText = m.captured(4);
    } else if (const QRegularExpressionMatch m = separated.match(t); m.hasMatch()) {
        const QString parts[3] = {m.captured(1), m.captured(3), m.captured(4)};
        for (int i = 0; i < 3; ++i) {
            // Parts are assigned by the order: with dmy, 5.4.yyyy gives day 5 and month 4, while
            // with mdy the same text gives month 5 and day 4.
            const QChar which = order.at(i);
            const bool isYear = which == QLatin1Char('y');
            // Four-digit years only; day and month have one or two digits.
            if (isYear ? parts[i].size() != 4 : parts[i].size() > 2)
                return std::nullopt;
            const int value = parts[i].toInt();
            if (isYear)
                year = value;
            else if (which == QLatin1Char('m'))
                month = value;
            else
                day = value;
        }
        timeText = m.captured(5);
    } else {
        return std::nullopt;
    }
    // The date must exist: month 13, day 31 of a 30-day month and 29 February of a common year all
    // fail.
    if (year < 1 || !QDate(year, month, day).isValid())
        return std::nullopt;
    QString result = QString::asprintf("%04d-%02d-%02d", year, month, day);
    if (timeText.isEmpty())
        return result;

    // The time is h:mm, h:mm:ss or h:mm:ss.fraction, optionally followed by AM or PM; the fraction
    // is dropped.
    const QRegularExpressionMatch m = clock.match(timeText);
    if (!m.hasMatch())
        return std::nullopt;
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QString meridiem = m.captured(4).toUpper();
    // With AM or PM the hour must be 1 to 12: 12 AM becomes 0, 1 PM becomes 13 and 12 PM stays 12.
    if (!meridiem.isEmpty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        if (meridiem == QLatin1String("PM") && hour < 12)
            hour += 12;
        else if (meridiem == QLatin1String("AM") && hour == 12)
            hour = 0;
    }
    // A 24-hour time beyond 23:59:59 is refused.
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    result += QString::asprintf(" %02d:%02d:%02d", hour, minute, second);
    return result;
}
