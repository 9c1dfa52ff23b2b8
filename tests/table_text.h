// Numbers as the NIST tables write them, for the tests that hold results against the tables.
#ifndef ATT_TABLE_TEXT_H
#define ATT_TABLE_TEXT_H

#include <cstdio>
#include <cstdlib>
#include <string>

// "1.07210E-03" (MeV) as the keV decimal a user would type: "1.07210".
inline std::string MevToKev(const std::string &mev)
{
    const std::size_t e = mev.find('E');
    std::string digits = mev.substr(0, 1) + mev.substr(2, e - 2);
    int point = 1 + std::stoi(mev.substr(e + 1)) + 3;
    while (point <= 0) {
        digits.insert(0, "0");
        ++point;
    }
    while (static_cast<int>(digits.size()) < point)
        digits += '0';
    return digits.substr(0, point) + "." + digits.substr(point);
}

// The keV double of a table energy: the one a user typing the keV decimal gets.
inline double TableKev(const std::string &mev)
{
    return std::strtod(MevToKev(mev).c_str(), nullptr);
}

// A coefficient to four significant digits, as the tables write it.
inline std::string FourDigits(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3E", value);
    return text;
}

#endif
