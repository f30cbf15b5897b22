#include "support/recorder_process.h"

#include <signal.h>
#include <unistd.h>

#include <QStringList>

QProcess* StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& workingFolder,
                       const std::map<std::string, std::string>& environment) {
  auto* process = new QProcess();
  QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : environment) {
    variables.insert(QString::fromStdString(name), QString::fromStdString(value));
  }
  process->setProcessEnvironment(variables);
  process->setWorkingDirectory(QString::fromStdString(workingFolder.string()));
  // Its own process group, so that a test can end it together with its ffmpeg.
  process->setChildProcessModifier([] { setpgid(0, 0); });
  QStringList list;
  for (const std::string& argument : arguments) list << QString::fromStdString(argument);
  process->start(QString::fromStdString(program), list);
  process->waitForStarted(kRecorderDeadlineMs);
  return process;
}

RunResult FinishProgram(QProcess* process) {
  // A process whose end an earlier wait has seen is not waited for again: that wait
  // would fail, and the process would count as one to kill, with no id left.
  const bool finished =
      process->state() == QProcess::NotRunning || process->waitForFinished(kRecorderDeadlineMs);
  RunResult run{finished ? process->exitCode() : -1, process->readAllStandardOutput().toStdString(),
                process->readAllStandardError().toStdString()};
  const auto group = static_cast<pid_t>(process->processId());
  if (!finished && group > 0) kill(-group, SIGKILL);
  process->waitForFinished(kRecorderDeadlineMs);
  delete process;
  return run;
}
