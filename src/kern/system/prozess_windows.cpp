/*
 * Builds a Windows command line from a UTF-8 program name and arguments, quoting each one so the
 * child's parser recovers it exactly, then starts the child with CreateProcessW. befehlszeile
 * joins the program and the arguments with spaces, each quoted by haengeAn; starteProzess hands
 * that line, the working folder and any standard handles to the system. starteLosgeloest runs
 * starteProzess with detaching flags and closes both returned handles at once, since nothing waits
 * on that child.
 */
#include "kern/system/prozess_windows.hpp"

#include "kern/grundlagen/utf16_windows.hpp"

namespace kelvora::kern {

namespace {

// One argument as CommandLineToArgvW reads it back: quoted when it has to be,
// backslashes doubled only before a quote.
void haengeAn(std::wstring& zeile, const std::wstring& argument) {
  // An argument with no space, tab, newline, vertical tab or quote goes in bare; an empty argument
  // still gets quotes, so it is not lost.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    zeile += argument;
    return;
  }
  zeile += L'"';
  // Each pass counts one run of backslashes, then writes the character after it. For the argument
  // a\"b, the run of 1 before the quote becomes 3 backslashes plus the quote, giving "a\\\"b".
  for (std::size_t i = 0;; ++i) {
    std::size_t striche = 0;
    while (i < argument.size() && argument[i] == L'\\') {
      ++i;
      ++striche;
    }
    if (i == argument.size()) {
      zeile.append(striche * 2, L'\\');
      break;
    }
    if (argument[i] == L'"') {
      zeile.append(striche * 2 + 1, L'\\');
    } else {
      zeile.append(striche, L'\\');
    }
    zeile += argument[i];
  }
  zeile += L'"';
}

}  // namespace

std::wstring befehlszeile(const std::string& programm, const std::vector<std::string>& argumente) {
  std::wstring zeile;
  haengeAn(zeile, breit(programm));
  for (const std::string& a : argumente) {
    zeile += L' ';
    haengeAn(zeile, breit(a));
  }
  return zeile;
}

Resultat<PROCESS_INFORMATION> starteProzess(const std::string& programm,
                                            const std::vector<std::string>& argumente,
                                            const Prozessstart& wie) {
  std::wstring zeile = befehlszeile(programm, argumente);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  // Handles are inherited only when some are given, and standard error shares the output handle.
  const bool mitHandles = wie.Eingabe != nullptr || wie.Ausgabe != nullptr;
  if (mitHandles) {
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = wie.Eingabe;
    start.hStdOutput = wie.Ausgabe;
    start.hStdError = wie.Ausgabe;
  }
  const std::wstring ordner = breit(wie.Ordner);
  PROCESS_INFORMATION prozess{};
  // CreateProcessW may write into the command line buffer, so the writable zeile.data() is passed
  // rather than c_str().
  if (!CreateProcessW(breit(programm).c_str(), zeile.data(), nullptr, nullptr, mitHandles ? TRUE : FALSE,
                      wie.Flags | CREATE_UNICODE_ENVIRONMENT, nullptr,
                      ordner.empty() ? nullptr : ordner.c_str(), &start, &prozess)) {
    // Failures are named "fork/exec", as on the other system.
    return ausSystemaufruf("fork/exec", programm);
  }
  return prozess;
}

Status starteLosgeloest(const std::string& programm, const std::vector<std::string>& argumente,
                        const std::string& ordner) {
  Prozessstart wie;
  wie.Ordner = ordner;
  wie.Flags = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
  const PROCESS_INFORMATION prozess = KELVORA_TRY(starteProzess(programm, argumente, wie));
  CloseHandle(prozess.hThread);
  CloseHandle(prozess.hProcess);
  return ok();
}

}  // namespace kelvora::kern
