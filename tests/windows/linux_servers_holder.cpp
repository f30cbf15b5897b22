// Started by the tests of the Linux servers: starts a catalogue service and a fault
// server, writes the service's port and the fault server's "good" port on a line,
// and waits to be ended.
#include <windows.h>

#include <iostream>

#include "support/catalogue_service_process.h"
#include "support/fault_tls_server.h"

int main() {
  const CatalogueServiceProcess service;
  const FaultTlsServer servers;
  std::cout << service.Port() << ' ' << servers.Port("good") << std::endl;
  Sleep(INFINITE);
}
