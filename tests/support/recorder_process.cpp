#include "support/recorder_process.h"

#include <QStringList>

#include "platform/code_page.h"

QProcess* StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& workingFolder,
                       const std::map<std::string, std::string>& environment) {
  auto* process = new QProcess();
  QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : environment) {
    variables.insert(QString::fromStdString(name), QString::fromStdString(value));
  }
  process->setProcessEnvironment(variables);
  process->setWorkingDirectory(QString::fromStdString(platform::PathToUtf8(workingFolder)));
  KeepInItsOwnGroup(*process);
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
  if (!finished) KillWithItsGroup(*process);
  process->waitForFinished(kRecorderDeadlineMs);
  delete process;
  return run;
}
