// The formatter understands only what the program's texts use; any other
// conversion letter is copied as ordinary text and takes no argument.
#include "shell/format_text.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

namespace {

struct Conversion {
    char fill;   // ' ' or '0', always written in front
    int width;   // minimum length; 0 = none
    int is_long; // "l" given: %d and %i take 32 bits
};

// Writes `text` after the fill characters that bring it up to the width.
char *put_field(char *out, const char *text, const Conversion &conv)
{
    int length = int(std::strlen(text));
    for (int i = length; i < conv.width; ++i)
        *out++ = conv.fill;
    std::memcpy(out, text, size_t(length));
    return out + length;
}

char *put_number(char *out, int32_t value, const Conversion &conv)
{
    char digits[12];
    char *p = digits + sizeof digits;
    *--p = 0;
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    do
        *--p = char('0' + magnitude % 10);
    while (magnitude /= 10);
    if (value < 0)
        *--p = '-';
    return put_field(out, p, conv);
}

// Reads the fill, width and "l" of a conversion; returns the character after.
const char *read_conversion(const char *format, Conversion *conv)
{
    *conv = {' ', 0, 0};
    if (*format == '0') {
        conv->fill = '0';
        ++format;
    }
    while (*format >= '0' && *format <= '9') {
        if (conv->width < 10000) // far beyond any buffer; keeps the sum in range
            conv->width = conv->width * 10 + (*format - '0');
        ++format;
    }
    if (*format == 'l') {
        conv->is_long = 1;
        ++format;
    }
    return format;
}

} // namespace

void format_text(char *out, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    while (*format) {
        if (*format != '%') {
            *out++ = *format++;
            continue;
        }
        const char *start = format + 1;
        Conversion conv;
        format = read_conversion(start, &conv);
        switch (*format) {
        case 's': out = put_field(out, va_arg(args, const char *), conv); break;
        case 'c': *out++ = char(va_arg(args, int) & 0xFF); break;
        case 'd':
        case 'i':
            out = put_number(
                out, conv.is_long ? int32_t(va_arg(args, long)) : int16_t(va_arg(args, int)), conv);
            break;
        case '%': *out++ = '%'; break;
        case 0: continue; // the format ends inside the conversion
        default:
            // Not a conversion: copying resumes at the letter, or at the "l".
            if (conv.is_long)
                --format;
            continue;
        }
        ++format;
    }
    *out = 0;
    va_end(args);
}
