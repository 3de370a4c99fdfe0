// The probe of a new version on Windows: one child process in a job object of
// its own, so that a time-out ends it together with anything it started. Its
// answer comes through a pipe, looked at every few milliseconds.
#include <algorithm>

#include "kern/grundlagen/format.hpp"
#include "kern/selbstupdate/probe.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"
#include "kern/system/griff_windows.hpp"
#include "kern/system/pfad.hpp"
#include "kern/system/prozess_windows.hpp"

namespace kelvora::kern {

namespace {

// Reads what the pipe holds now, without waiting; false once it is closed.
bool liesVorhandenes(HANDLE rohr, std::string& ausgabe) {
  DWORD vorhanden = 0;
  if (!PeekNamedPipe(rohr, nullptr, 0, nullptr, &vorhanden, nullptr)) return false;
  while (vorhanden > 0) {
    char puffer[4096];
    DWORD n = 0;
    if (!ReadFile(rohr, puffer, std::min<DWORD>(vorhanden, sizeof puffer), &n, nullptr) || n == 0)
      return false;
    ausgabe.append(puffer, std::min<std::size_t>(n, MaxProbeAntwort - ausgabe.size()));
    vorhanden -= n;
  }
  return true;
}

}  // namespace

Resultat<std::string> probiere(const Kontext& ctx, const std::string& exe, std::chrono::nanoseconds frist) {
  const Kontext begrenzt = ctx.mitZeitlimit(frist);
  SECURITY_ATTRIBUTES erben{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE lesen = nullptr;
  HANDLE schreiben = nullptr;
  if (!CreatePipe(&lesen, &schreiben, &erben, 0)) return ausSystemaufruf("pipe", exe);
  Griff lesend(lesen);
  Griff schreibend(schreiben);
  SetHandleInformation(lesen, HANDLE_FLAG_INHERIT, 0);
  Griff nichts(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &erben, OPEN_EXISTING, 0,
                           nullptr));

  Griff job(CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION grenzen{};
  grenzen.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job.Handle != nullptr)
    SetInformationJobObject(job.Handle, JobObjectExtendedLimitInformation, &grenzen, sizeof grenzen);

  Prozessstart wie;
  wie.Ordner = ordnerVon(exe);
  wie.Flags = CREATE_NO_WINDOW | CREATE_SUSPENDED;
  wie.Eingabe = nichts.Handle;
  wie.Ausgabe = schreiben;
  const PROCESS_INFORMATION prozess = KELVORA_TRY(starteProzess(exe, {"--version"}, wie));
  Griff kind(prozess.hProcess);
  if (job.Handle != nullptr) AssignProcessToJobObject(job.Handle, kind.Handle);
  ResumeThread(prozess.hThread);
  CloseHandle(prozess.hThread);
  // Only the child writes now: the pipe ends when it (and what it started) ends.
  CloseHandle(std::exchange(schreibend.Handle, nullptr));

  std::string ausgabe;
  bool offen = true;
  for (;;) {
    if (begrenzt.beendet()) {
      if (job.Handle != nullptr) TerminateJobObject(job.Handle, 1);
      TerminateProcess(kind.Handle, 1);
      WaitForSingleObject(kind.Handle, INFINITE);
      return probeBeendet(ctx, begrenzt, frist);
    }
    if (offen) offen = liesVorhandenes(lesend.Handle, ausgabe);
    if (!offen && WaitForSingleObject(kind.Handle, 0) == WAIT_OBJECT_0) break;
    WaitForSingleObject(kind.Handle, static_cast<DWORD>(millisekundenBis(begrenzt)));
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(kind.Handle, &code)) return ausSystemaufruf("wait", exe);
  if (code != 0) return fehler("exit status %d", static_cast<long long>(code));
  return ohneLeerraum(ausgabe);
}

}  // namespace kelvora::kern
