#pragma once

#include <QString>
#include <QVector>

// One object of the embedded database's catalog: a procedure or an inline table-valued
// function, parsed from the text of its SQL file:
//
//   -- what it does
//   CREATE PROCEDURE Name            |  CREATE FUNCTION Name(@a INT, @b INT)
//       @a INT, @b NVARCHAR(20) = NULL |  RETURNS TABLE AS RETURN
//   AS                               |  SELECT ...
//   <SQLite statements using @a, @b>  |
struct CatalogObject
{
    enum class Kind { Procedure, Function };
    enum class Type { Int, BigInt, Float, Bit, Text, Date, DateTime };

    struct Parameter
    {
        QString name; // without '@'
        Type type = Type::Int;
        QString typeName; // as declared, e.g. "NVARCHAR(300)"
        int length = 0;   // text length limit, 0 for none
        bool hasDefault = false;
        QString defaultLiteral; // the default as written ("NULL", "0", "'x'")
    };

    Kind kind = Kind::Procedure;
    QString name;
    QVector<Parameter> parameters;
    QString body;

    // Parses the source; malformed text raises DatabaseError naming the problem.
    static CatalogObject parse(const QString& source);
    int parameterIndex(const QString& name) const;
    // Whether the body changes data (the engine then takes the write lock up front).
    bool writes() const;
};
