// The Windows dialog's texts are UTF-8 inside and UTF-16 at the Windows API.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Asks MultiByteToWideChar for the UTF-16 length first, with no buffer, then converts into a
// string of exactly that length; an empty text returns at once, so the sizing call never gets a
// length of zero.
inline std::wstring Wide(std::string_view text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// The same two passes in the other direction: the first call measures the UTF-8 bytes, the second
// fills a string of that size.
inline std::string Narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n, nullptr, nullptr);
    return narrow;
}

// A window's text.
inline std::wstring WindowText(HWND window) {
    // The extra character leaves room for the ending zero that GetWindowTextW writes; the resize
    // then keeps only the characters it reports copied.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}
