#pragma once

// The product's fixed texts, one copy for the whole program.
namespace ProgramInfo {

inline constexpr const char* Name = "Dodizor2";
inline constexpr const char* Version = "V3.53 17-Apr-2026";
inline constexpr const char* UserManual = "Dodizor2_UserManualEnglish";
inline constexpr const char* ReferenceManual = "Dodizor2_ReferenceManualEnglish";

} // namespace ProgramInfo
