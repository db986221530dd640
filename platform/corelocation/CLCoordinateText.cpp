/*
 * Turns a double into the shortest text that std::to_chars gives for it.
 */
#include "CLCoordinateText.h"

#include <charconv>

std::string CLDegreesText(double degrees)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, degrees);
    return std::string(buffer, result.ptr);
}
