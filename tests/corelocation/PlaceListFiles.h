#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// A folder of its own for one test's place lists, removed when the test ends.
class PlaceListFiles {
public:
    PlaceListFiles()
    {
        auto* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        m_folder = std::filesystem::temp_directory_path()
            / ("quillmarsh-corelocation-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::create_directories(m_folder);
    }

    ~PlaceListFiles() { std::filesystem::remove_all(m_folder); }

    PlaceListFiles(const PlaceListFiles&) = delete;
    PlaceListFiles& operator=(const PlaceListFiles&) = delete;

    // Writes a file into the folder and answers its path.
    std::string write(const std::string& fileName, const std::string& contents) const
    {
        auto path = (m_folder / fileName).string();
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    std::string missing(const std::string& fileName) const { return (m_folder / fileName).string(); }

private:
    std::filesystem::path m_folder;
};

// One line of GeoNames' list of cities, with the fields the index reads and the rest plain.
inline std::string cityLine(
    const std::string& name, const std::string& latitude, const std::string& longitude, const std::string& zone)
{
    return "1\t" + name + "\t" + name + "\t\t" + latitude + "\t" + longitude + "\tP\tPPL\tXX\t\t01\t\t\t\t15000\t\t10\t"
        + zone + "\t2020-01-01\n";
}
