#pragma once

// What a result column holds, as the back ends report it.
enum class ColumnKind { Integer, Float, Boolean, Text, Date, DateTime, Binary, Unknown };
