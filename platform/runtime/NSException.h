#pragma once

#include <exception>
#include <string>

// The platform's exception: a name and a reason. Platform code lets it pass; RAII releases what
// each frame holds on the way out. One that nothing catches ends the process with
// "Terminating app due to uncaught exception" and its name and reason on standard error.
class NSException : public std::exception {
public:
    NSException(std::string name, std::string reason);

    const std::string& name() const noexcept { return m_name; }
    const std::string& reason() const noexcept { return m_reason; }
    const char* what() const noexcept override { return m_what.c_str(); }

    // Raises an exception of that name and reason.
    [[noreturn]] static void raise(std::string name, std::string reason);

    // Prints the platform's last words for an uncaught exception and ends the process with a
    // non-zero status. The main loop and the process's terminate handler both end up here.
    [[noreturn]] static void terminateWithUncaught(const std::exception&);

private:
    std::string m_name;
    std::string m_reason;
    std::string m_what;
};

inline constexpr const char* NSInvalidArgumentException = "NSInvalidArgumentException";
inline constexpr const char* NSInternalInconsistencyException = "NSInternalInconsistencyException";
inline constexpr const char* NSGenericException = "NSGenericException";
