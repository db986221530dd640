#pragma once

#include <string>

// The shortest decimal text that reads back as exactly this number ("48.8566", "91", "-0",
// "nan", "inf"), so that journal lines and error messages name a coordinate unambiguously.
std::string CLDegreesText(double degrees);
