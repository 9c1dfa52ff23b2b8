// Numbers to and from text: the standard library's conversions against the C library's fallback,
// which must give the same results; and quantities with units as a user types them.

#include <gtest/gtest.h>

#include <att/text/error.h>
#include <att/text/number.h>
#include <att/text/units.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "number_portable.h"

namespace {

std::string Text(char *(*write)(char *, double), double value)
{
    char text[att::kFixedTextSize];
    return std::string(text, write(text, value));
}

// Doubles of every kind: random bit patterns, round decimals, subnormals, extremes, ties.
std::vector<double> Doubles(int n)
{
    std::mt19937_64 bits(7);
    std::vector<double> values = {0.0, -0.0, 1.0, 0.1, 1e6, 1e-5, 123456789012345678.0, 88.0045,
                                  5e-324, std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(), 1e21, 1e22, 1e-7, 9.5, 0.5,
                                  std::numeric_limits<double>::infinity(), -1e300};
    for (int i = 0; i < n; ++i) {
        std::uint64_t b = bits();
        double d;
        std::memcpy(&d, &b, sizeof d);
        if (std::isfinite(d))
            values.push_back(d);
        values.push_back(std::ldexp(static_cast<double>(bits() % 1000000), -static_cast<int>(bits() % 40)));
        values.push_back(static_cast<double>(bits() % 100000) / 1000.0);
    }
    return values;
}

TEST(Number, WritersEqualTheCLibrarysFallback)
{
    for (double value : Doubles(20000)) {
        ASSERT_EQ(Text(att::WriteShortest, value), Text(att::portable::WriteShortest, value)) << value;
        char a[att::kFixedTextSize], b[att::kFixedTextSize];
        for (int precision : {1, 2, 3, 5, 6, 9, 12, 15, 16, 17})
            ASSERT_EQ(std::string(a, att::WriteGeneral(a, value, precision)),
                      std::string(b, att::portable::WriteGeneral(b, value, precision)))
                << value << " %." << precision << "g";
        ASSERT_EQ(std::string(a, att::WriteFixed(a, value, 6)),
                  std::string(b, att::portable::WriteFixed(b, value, 6)))
            << value;
    }
}

// A precision beyond 1 to 17 (a field a page may send unchecked) is taken as the nearest of
// them: never more text than the buffer holds, on either path.
TEST(Number, PrecisionOutsideItsRangeStaysInTheBuffer)
{
    for (const int precision : {-5, 0, 18, 100, 1000}) {
        char a[att::kNumberTextSize], b[att::kNumberTextSize];
        const int nearest = precision < 1 ? 1 : 17;
        const std::string fast(a, att::WriteGeneral(a, 1.0 / 3, precision));
        const std::string portable(b, att::portable::WriteGeneral(b, 1.0 / 3, precision));
        EXPECT_EQ(fast, att::NumberText(1.0 / 3, nearest)) << precision;
        EXPECT_EQ(portable, fast) << precision;
    }
}

TEST(Number, ReadersEqualTheCLibrarysFallback)
{
    std::vector<std::string> texts = {"1", "-2.5", "1e999", "-1e999", "1e-999", "-1e-999", "4e-320",
                                      "2.2250738585072011e-308", "inf", "-Infinity", "nan", "nan(x1)",
                                      "1e", "1e+", ".5", "5.", "-.5e-3x", "0x10", "-", "", "+1", "abc",
                                      "1.7976931348623157e308", "1.7976931348623159e308",
                                      "0.000000000000000000000000000001e-300"};
    std::mt19937 bits(11);
    const char alphabet[] = "0123456789.eE+-x";
    for (int i = 0; i < 20000; ++i) {
        std::string t;
        for (int n = bits() % 12; n > 0; --n)
            t += alphabet[bits() % (sizeof alphabet - 1)];
        texts.push_back(t);
    }
    for (double value : Doubles(3000))
        texts.push_back(Text(att::WriteShortest, value));
    for (const std::string &t : texts) {
        double a = 42, b = 42;
        const att::NumberRead ra = att::ReadDecimal(t.data(), t.data() + t.size(), &a);
        const att::NumberRead rb = att::portable::ReadDecimal(t.data(), t.data() + t.size(), &b);
        ASSERT_EQ(ra.end - t.data(), rb.end - t.data()) << '"' << t << '"';
        ASSERT_EQ(static_cast<int>(ra.status), static_cast<int>(rb.status)) << '"' << t << '"';
        if (ra.status != att::NumberStatus::kNone && !std::isnan(a)) {
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << '"' << t << '"' << a << " " << b;
        }
    }
}

TEST(Number, BeyondTheDoublesSaysWhichEnd)
{
    const struct {
        const char *text;
        double value;
    } kCases[] = {{"1e999", HUGE_VAL}, {"-1e999", -HUGE_VAL}, {"1e-999", 0.0}, {"-1e-999", -0.0},
                  {"123456e-999", 0.0}, {"0.01e312", HUGE_VAL}};
    for (const auto &c : kCases) {
        double value = 42;
        const att::NumberRead read = att::ReadDecimal(c.text, c.text + std::strlen(c.text), &value);
        EXPECT_EQ(static_cast<int>(read.status), static_cast<int>(att::NumberStatus::kOutOfRange)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
    }
}

TEST(Units, EnergiesThicknessesAndDensities)
{
    using att::EnergyUnit;
    EXPECT_EQ(att::ParseEnergy("1.25MeV", EnergyUnit::kKeV), 1250.0);
    EXPECT_EQ(att::ParseEnergy("1250000eV", EnergyUnit::kKeV), 1250.0);
    EXPECT_EQ(att::ParseEnergy("0.1GeV", EnergyUnit::kKeV), 100000.0);
    EXPECT_EQ(att::ParseEnergy("100GeV", EnergyUnit::kKeV), 1e8);
    EXPECT_EQ(att::ParseEnergy("88004.5", EnergyUnit::kEV), 88.0045);
    EXPECT_EQ(att::ParseEnergy("+662", EnergyUnit::kKeV), 662.0);
    // Given back in a unit exactly as typed in it.
    EXPECT_EQ(att::EnergyFromKeV(att::ParseEnergy("88004.5eV", EnergyUnit::kKeV), EnergyUnit::kEV), 88004.5);
    EXPECT_EQ(att::EnergyFromKeV(15.2, EnergyUnit::kEV), 15200.0);
    EXPECT_EQ(att::EnergyFromKeV(1250, EnergyUnit::kMeV), 1.25);
    EXPECT_EQ(att::ParseThickness("2mm"), 0.2);
    EXPECT_EQ(att::ParseThickness("5\xC2\xB5m"), 5e-4);  // micro sign
    EXPECT_EQ(att::ParseThickness("5\xCE\xBCm"), 5e-4);  // Greek mu
    EXPECT_EQ(att::ParseThickness("0.3m"), 30.0);
    EXPECT_EQ(att::ParseDensity("1.2mg/cm3"), 0.0012);
    EXPECT_EQ(att::ParseDensity("1200kg/m3"), 1.2);
    EXPECT_EQ(att::ParseDensity("2.7g/cm3"), 2.7);
    EXPECT_EQ(att::ParseDensity("11.35"), 11.35);
    EXPECT_EQ(att::ParseEnergyUnit("GeV"), EnergyUnit::kGeV);

    const struct {
        double (*parse)(std::string_view);
        const char *text;
        const char *message;
    } kMistakes[] = {
        {[](std::string_view t) { return att::ParseEnergy(t, EnergyUnit::kKeV); }, "662meV",
         "bad energy \"662meV\": the unit is eV, keV, MeV or GeV, written in that case"},
        {[](std::string_view t) { return att::ParseEnergy(t, EnergyUnit::kKeV); }, "662kev",
         "bad energy \"662kev\": the unit is eV, keV, MeV or GeV, written in that case"},
        {[](std::string_view t) { return att::ParseEnergy(t, EnergyUnit::kKeV); }, "1e999",
         "bad energy \"1e999\": beyond the range of numbers"},
        {[](std::string_view t) { return att::ParseEnergy(t, EnergyUnit::kKeV); }, "1e306GeV",
         "bad energy \"1e306GeV\": beyond the range of numbers"},
        {[](std::string_view t) { return att::ParseEnergy(t, EnergyUnit::kKeV); }, "+-5",
         "bad energy \"+-5\": a number, optionally with eV, keV, MeV or GeV"},
        {att::ParseThickness, "1e309", "bad thickness \"1e309\": beyond the range of numbers"},
        {att::ParseThickness, "1e400mm", "bad thickness \"1e400mm\": beyond the range of numbers"},
        {att::ParseThickness, "-1mm", "bad thickness \"-1mm\": a thickness is a number of zero or more"},
        {att::ParseThickness, "2yd", "bad thickness \"2yd\": a number, optionally with um, mm, cm, m, in or ft"},
        {att::ParseDensity, "0", "bad density \"0\": a density is a positive number"},
        {att::ParseDensity, "1e-320", "bad density \"1e-320\": too small to compute with"},
        {att::ParseDensity, "2lb/ft3", "bad density \"2lb/ft3\": a number, optionally with g/cm3, mg/cm3, kg/m3 or g/L"},
    };
    for (const auto &m : kMistakes) {
        try {
            m.parse(m.text);
            ADD_FAILURE() << m.text << " was accepted";
        } catch (const att::Error &error) {
            EXPECT_STREQ(error.what(), m.message);
        }
    }
}

}  // namespace
