/*
 * Builds a small Debian package with dpkg-deb in a temporary folder and returns its bytes, so
 * tests can serve a package with a real name and version. A failing step is recorded as a test
 * failure but does not stop the function, which then may return an empty string.
 */
#pragma once

#include "support/TempFolder.h"
#include "widgets/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// A Debian package with its own name and version whose content holds
// payload uncompressed (so the package is larger than the payload).
inline std::string MakeTestDeb(const std::string& package, const std::string& version, const std::string& payload = "")
{
    TempFolder dir;
    EXPECT_TRUE(dir.Create("dz_deb_"));
    const std::filesystem::path root = dir.Path() + "/root";
    std::filesystem::create_directories(root / "DEBIAN");
    std::filesystem::create_directories(root / "usr/share/dz");
    // dpkg-deb refuses a control folder with permissions outside 0755 to 0775, so the result must
    // not depend on the umask.
    for (const auto& folder : {root, root / "DEBIAN"})
        std::filesystem::permissions(folder, std::filesystem::perms(0755));
    // The temporary stream closes at the end of the statement, so the file is complete before
    // dpkg-deb reads it.
    std::ofstream(root / "DEBIAN/control") << "Package: " << package << "\nVersion: " << version
                                           << "\nArchitecture: all\nMaintainer: test <test@localhost>\n"
                                              "Description: test package\n";
    std::ofstream(root / "usr/share/dz/payload", std::ios::binary) << payload;
    const std::string deb = dir.Path() + "/package.deb";
    std::string output;
    EXPECT_EQ(
        ChildProcess::RunAndRead({"dpkg-deb", "-Znone", "--root-owner-group", "--build", root.string(), deb}, &output),
        0)
        << output;
    std::ifstream in(deb, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
