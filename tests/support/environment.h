// An environment variable set for the life of a test, and put back as it was when the test ends.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#if defined(_WIN32)
#include <filesystem>
#endif

namespace kalvisto::testing {

class ScopedEnvironment {
public:
    // value in UTF-8, as the program's paths are.
    ScopedEnvironment(std::string name, const std::string& value)
        : name_(std::move(name))
    {
        previous_ = get();
        set(value);
    }
    ~ScopedEnvironment()
    {
        if (previous_)
            set(*previous_);
        else
            unset();
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
#if defined(_WIN32)
    // The wide environment, which the program reads with _wgetenv; the narrow one follows it.
    static std::wstring wide(const std::string& utf8)
    {
        return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
    }
    [[nodiscard]] std::optional<std::string> get() const
    {
        const wchar_t* value = ::_wgetenv(wide(name_).c_str());
        if (!value)
            return std::nullopt;
        const std::u8string utf8 = std::filesystem::path(value).u8string();
        return std::string(utf8.begin(), utf8.end());
    }
    void set(const std::string& value) const
    {
        (void)::_wputenv_s(wide(name_).c_str(), wide(value).c_str());
    }
    void unset() const
    {
        (void)::_wputenv_s(wide(name_).c_str(), L"");
    }
#else
    [[nodiscard]] std::optional<std::string> get() const
    {
        const char* value = std::getenv(name_.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    void set(const std::string& value) const
    {
        (void)::setenv(name_.c_str(), value.c_str(), 1);
    }
    void unset() const
    {
        (void)::unsetenv(name_.c_str());
    }
#endif

    std::string name_;
    std::optional<std::string> previous_;
};

} // namespace kalvisto::testing
