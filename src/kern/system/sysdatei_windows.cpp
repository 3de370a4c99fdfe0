// The file calls on Windows: the wide (UTF-16) functions, with C runtime
// descriptors made from the handles so the rest of the core keeps its int
// descriptors. Files are opened sharing read, write and delete, so another
// process (or this one) may still rename or remove a file the core holds open,
// as it can on Linux.
#include <io.h>
#include <windows.h>

#include "kern/grundlagen/utf16_windows.hpp"
#include "kern/system/dateisystem.hpp"
#include "kern/system/pfad.hpp"
#include "kern/system/sysdatei.hpp"

namespace kelvora::kern {
namespace sys {

namespace {

constexpr DWORD AlleTeilen = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE griff(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// FILETIME counts 100 ns steps from 1601; the system clock counts from 1970.
std::chrono::system_clock::time_point zeitpunkt(FILETIME t) {
  const std::int64_t schritte =
      (static_cast<std::int64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) - 116444736000000000LL;
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::nanoseconds(schritte * 100)));
}

DateiInfo infoAus(DWORD attribute, DWORD groesseHoch, DWORD groesseTief, FILETIME geaendert, bool folgen) {
  DateiInfo info;
  info.Groesse = static_cast<std::int64_t>(groesseHoch) << 32 | groesseTief;
  info.Geaendert = zeitpunkt(geaendert);
  // A symbolic link or junction: never followed when the entry itself is asked for.
  if (!folgen && (attribute & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    info.Art = DateiArt::Link;
  } else if ((attribute & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    info.Art = DateiArt::Verzeichnis;
  } else if ((attribute & FILE_ATTRIBUTE_DEVICE) == 0) {
    info.Art = DateiArt::Regulaer;
  }
  return info;
}

DWORD erstellungsart(int flags) {
  if ((flags & O_CREAT) != 0) {
    if ((flags & O_EXCL) != 0) return CREATE_NEW;
    return (flags & O_TRUNC) != 0 ? CREATE_ALWAYS : OPEN_ALWAYS;
  }
  return (flags & O_TRUNC) != 0 ? TRUNCATE_EXISTING : OPEN_EXISTING;
}

DWORD zugriff(int flags) {
  switch (flags & (O_RDONLY | O_WRONLY | O_RDWR)) {
    case O_WRONLY:
      return GENERIC_WRITE;
    case O_RDWR:
      return GENERIC_READ | GENERIC_WRITE;
    default:
      return GENERIC_READ;
  }
}

// A descriptor for the handle, binary (no CR LF translation); closes the
// handle when that fails.
Resultat<int> alsDeskriptor(HANDLE h, int flags, const std::string& pfad) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h),
                                 _O_BINARY | ((flags & (O_WRONLY | O_RDWR)) == 0 ? _O_RDONLY : 0));
  if (fd < 0) {
    CloseHandle(h);
    return systemFehler("open", pfad, ERROR_TOO_MANY_OPEN_FILES);
  }
  return fd;
}

}  // namespace

Resultat<int> oeffne(const std::string& pfad, int flags, int rechte) {
  (void)rechte;  // every mode the core asks for lets the owner write
  if (hatNul(pfad)) return systemFehler("open", pfad, FehlerUngueltig);
  DWORD art = FILE_ATTRIBUTE_NORMAL;
  if ((flags & O_DIRECTORY) != 0) art |= FILE_FLAG_BACKUP_SEMANTICS;
  if ((flags & O_NOFOLLOW) != 0) art |= FILE_FLAG_OPEN_REPARSE_POINT;
  const HANDLE h =
      CreateFileW(breit(pfad).c_str(), (flags & O_DIRECTORY) != 0 ? GENERIC_READ : zugriff(flags), AlleTeilen,
                  nullptr, erstellungsart(flags), art, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ausSystemaufruf("open", pfad);
  return alsDeskriptor(h, flags, pfad);
}

Resultat<std::optional<int>> oeffneNormaleDatei(const std::string& pfad, bool folgen) {
  if (hatNul(pfad)) return systemFehler("open", pfad, FehlerUngueltig);
  // Folders open too (backup semantics), so that they are reported as "not a
  // regular file" rather than as access denied.
  DWORD art = FILE_FLAG_BACKUP_SEMANTICS;
  if (!folgen) art |= FILE_FLAG_OPEN_REPARSE_POINT;
  const HANDLE h =
      CreateFileW(breit(pfad).c_str(), GENERIC_READ, AlleTeilen, nullptr, OPEN_EXISTING, art, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ausSystemaufruf("open", pfad);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) {
    Fehler f = ausSystemaufruf("fstat", pfad);
    CloseHandle(h);
    return f;
  }
  const DWORD fremd = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  if ((info.dwFileAttributes & fremd) != 0 || GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return std::optional<int>();
  }
  return std::optional<int>(KELVORA_TRY(alsDeskriptor(h, O_RDONLY, pfad)));
}

Status schliesse(int fd, const std::string& pfad) {
  // _close closes the handle and frees the descriptor, also when it reports an error.
  if (_close(fd) != 0) return systemFehler("close", pfad, static_cast<int>(_doserrno));
  return ok();
}

Resultat<std::int64_t> groesse(int fd, const std::string& pfad) {
  LARGE_INTEGER n{};
  if (!GetFileSizeEx(griff(fd), &n)) return ausSystemaufruf("stat", pfad);
  return static_cast<std::int64_t>(n.QuadPart);
}

Resultat<std::size_t> lies(int fd, std::span<char> ziel, const std::string& pfad) {
  DWORD n = 0;
  const DWORD hoechstens = static_cast<DWORD>(std::min<std::size_t>(ziel.size(), 1u << 30));
  if (!ReadFile(griff(fd), ziel.data(), hoechstens, &n, nullptr)) {
    if (GetLastError() == ERROR_BROKEN_PIPE) return std::size_t{0};
    return ausSystemaufruf("read", pfad);
  }
  return static_cast<std::size_t>(n);
}

Resultat<std::size_t> schreibe(int fd, std::span<const char> daten, const std::string& pfad) {
  DWORD n = 0;
  const DWORD hoechstens = static_cast<DWORD>(std::min<std::size_t>(daten.size(), 1u << 30));
  if (!WriteFile(griff(fd), daten.data(), hoechstens, &n, nullptr)) return ausSystemaufruf("write", pfad);
  return static_cast<std::size_t>(n);
}

Status synchronisiere(int fd, const std::string& pfad) {
  // A folder has nothing to flush here: renames are written through (see benenneUm).
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(griff(fd), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return ok();
  if (!FlushFileBuffers(griff(fd))) return ausSystemaufruf("sync", pfad);
  return ok();
}

Status benenneUm(const std::string& von, const std::string& nach) {
  // Write-through: the call returns once the rename is on the disk, which is
  // what flushing the folder does on Linux.
  if (!MoveFileExW(breit(von).c_str(), breit(nach).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return ausSystemaufruf("rename", von + " " + nach);
  return ok();
}

Status loesche(const std::string& pfad) {
  if (!DeleteFileW(breit(pfad).c_str())) return ausSystemaufruf("remove", pfad);
  return ok();
}

Resultat<DateiInfo> inspiziere(const std::string& pfad, bool folgen) {
  const char* operation = folgen ? "stat" : "lstat";
  if (hatNul(pfad)) return systemFehler(operation, pfad, FehlerUngueltig);
  WIN32_FILE_ATTRIBUTE_DATA daten{};
  if (!GetFileAttributesExW(breit(pfad).c_str(), GetFileExInfoStandard, &daten))
    return ausSystemaufruf(operation, pfad);
  if (!folgen || (daten.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return infoAus(daten.dwFileAttributes, daten.nFileSizeHigh, daten.nFileSizeLow, daten.ftLastWriteTime,
                   folgen);
  }
  // Following a link: what the opened target says.
  const HANDLE h = CreateFileW(breit(pfad).c_str(), 0, AlleTeilen, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ausSystemaufruf(operation, pfad);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool gelesen = GetFileInformationByHandle(h, &info);
  const DWORD nummer = GetLastError();
  CloseHandle(h);
  if (!gelesen) return systemFehler(operation, pfad, static_cast<int>(nummer));
  return infoAus(info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow, info.ftLastWriteTime, true);
}

Status legeOrdnerAn(const std::string& pfad) {
  if (!CreateDirectoryW(breit(pfad).c_str(), nullptr)) return ausSystemaufruf("mkdir", pfad);
  return ok();
}

Resultat<std::string> arbeitsordner() {
  std::wstring puffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(puffer.size()), puffer.data());
    if (n == 0) return ausSystemaufruf("getwd", "");
    if (n < puffer.size()) return schmal({puffer.data(), n});
    puffer.resize(n);
  }
}

Status setzeRechte(const std::string& pfad, int rechte) {
  // Windows files carry no permission bits; access follows the folder's ACL.
  (void)pfad;
  (void)rechte;
  return ok();
}

}  // namespace sys

Resultat<std::vector<std::string>> namenIn(const std::string& ordner) {
  WIN32_FIND_DATAW eintrag{};
  const HANDLE suche = FindFirstFileExW(breit(verbinde(ordner, "*")).c_str(), FindExInfoBasic, &eintrag,
                                        FindExSearchNameMatch, nullptr, 0);
  std::vector<std::string> namen;
  if (suche == INVALID_HANDLE_VALUE) {
    // A drive's root has no "." entry and may hold nothing at all.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return namen;
    return ausSystemaufruf("open", ordner);
  }
  do {
    const std::wstring_view name = eintrag.cFileName;
    if (name != L"." && name != L"..") namen.push_back(schmal(name));
  } while (FindNextFileW(suche, &eintrag));
  const DWORD nummer = GetLastError();
  FindClose(suche);
  if (nummer != ERROR_NO_MORE_FILES) return systemFehler("readdirent", ordner, static_cast<int>(nummer));
  return namen;
}

}  // namespace kelvora::kern
