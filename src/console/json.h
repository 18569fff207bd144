// JSON text for the documents the program writes (the run's report, the verifier's): two
// spaces a level, one member or element a line. Every string comes out as valid UTF-8
// whatever bytes it is given, since a file name is only bytes to the system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct JsonWriter {
    // The document so far. A caller may send it and clear it between any two values, so
    // that a long document never stands whole in memory.
    std::string text;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The member name of the value that follows, inside an object.
    JsonWriter& key(std::string_view name);
    void string(std::string_view bytes);
    void integer(long long value);
    // With a fixed number of decimals; a value that is no finite number is null.
    void number(double value, int decimals);
    void boolean(bool value);
    void null();

private:
    std::vector<bool> levels;  // per open object or array: whether it holds a value yet
    bool afterKey = false;
    void beforeValue();
    void open(char bracket);
    void close(char bracket);
};

// The bytes as a quoted JSON string.
std::string jsonQuoted(std::string_view bytes);
