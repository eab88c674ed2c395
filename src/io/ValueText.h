#pragma once

#include "geometry/Color3T.h"
#include "geometry/VectorT.h"

#include <string>

/// The texts of attribute values as a scene file holds them, written so that
/// the loader's reading ("%f" floats, "%d" integers) gives back the value, and
/// read back as the loader reads them. Independent of the locale, as the
/// reading is.
class ValueText {
public:
    /// The shortest text that reads back to the float nearest to `value`: the
    /// value itself when it is a float (every value the loader read, and every
    /// position the window sets), else as close as a float comes.
    static std::string number(double value);
    /// Three numbers separated by single spaces.
    static std::string vector(const Vec3& value);
    static std::string colour(const Color3& value);
    static std::string integer(int value);

    /// Whether `text` reads (as the loader reads it) to exactly `value`, bit
    /// for bit; false when it cannot be read.
    static bool readsAs(const std::string& text, double value);
    static bool readsAs(const std::string& text, const Vec3& value);
    static bool readsAs(const std::string& text, const Color3& value);
    static bool readsAsInteger(const std::string& text, int value);

    /// Whether the two are the same bits, component by component (+0 and -0
    /// differ).
    static bool sameBits(const Vec3& a, const Vec3& b);

    /// The value `text` reads to; false when it cannot be read.
    static bool read(const std::string& text, double& value);
    static bool read(const std::string& text, Vec3& value);
};
