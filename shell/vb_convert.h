#pragma once

// Text-to-number and text-to-Boolean conversions that behave like the VB run time's,
// for settings and other stored texts.
//
//   VbConvert::Val(" 1 2abc")      -> 12      never fails: reads the leading number, skipping
//                                              spaces, tabs and line feeds; "&H"/"&O" prefixes
//   VbConvert::CDbl(" 1,000.5 ")   -> 1000.5  the whole text must be a number (spaces around,
//                                              thousands commas, exponent E or D, &H/&O allowed)
//   VbConvert::CInt("2.5")         -> 2       CDbl, rounded half to even, -32768..32767
//   VbConvert::CLng("40000")       -> 40000   CDbl, rounded half to even, 32-bit
//   VbConvert::CBool("true")       -> true    "True"/"False" in any case, or any number (0 is False)
//
// A text that does not convert gives a Converted without a value and with the run time's
// error number and description (13 "类型不匹配", 6 "溢出"), so callers can report it.

#include <QString>

#include <optional>

template <class T>
struct Converted {
    std::optional<T> value;
    int errorNumber = 0;
    QString error;

    bool ok() const { return value.has_value(); }
    explicit operator bool() const { return ok(); }
    T valueOr(T fallback) const { return value.value_or(fallback); }
    static Converted success(T v) { return Converted{v, 0, QString()}; }
    static Converted failure(int number, const QString &description) { return Converted{std::nullopt, number, description}; }
};

namespace VbConvert {

inline constexpr int kTypeMismatch = 13;
inline constexpr int kOverflow = 6;
inline constexpr int kSubscriptOutOfRange = 9;
QString errorDescription(int number);

double Val(const QString &text);
Converted<double> CDbl(const QString &text);
Converted<int> CInt(const QString &text);
Converted<qint32> CLng(const QString &text);
Converted<bool> CBool(const QString &text);

// The text the run time writes for a Boolean: "True" or "False".
QString CStr(bool value);

} // namespace VbConvert
