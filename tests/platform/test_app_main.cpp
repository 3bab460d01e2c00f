// The program's entry: one application object, Qt given only the program's
// name, the classic style, the application name taken from the file name,
// InitInstance then ExitInstance. Its own main, since it must create the
// application itself; it prints a closing line and fails by exit status.
#include <QApplication>
#include <QStyle>

#include <cstdio>
#include <string>

#include "platform/framework.h"

namespace {
int passed = 0;
int failed = 0;

void Check(bool ok, const char* what) {
    ++(ok ? passed : failed);
    if (!ok)
        std::printf("FAIL: %s\n", what);
}

class ProbeApp : public CWinApp {
public:
    int initCalls = 0;
    int exitCalls = 0;
    QStringList arguments;
    QString style;
    QString appName;

    BOOL InitInstance() override {
        CWinApp::InitInstance();
        ++initCalls;
        arguments = QCoreApplication::arguments();
        style = QApplication::style()->name();
        appName = QCoreApplication::applicationName();
        return FALSE; // no message loop: the program ends here
    }
    int ExitInstance() override {
        ++exitCalls;
        return CWinApp::ExitInstance();
    }
};

ProbeApp theApp; // constructed with no name: the program file gives it
} // namespace

int main() {
    char program[] = "/opt/tools/morvane-probe.bin";
    char flag[] = "--style=fusion";
    char* argv[] = {program, flag, nullptr};
    Check(AfxGetApp() == &theApp, "the application object registers itself");
    const int result = AfxWinMain(2, argv);

    Check(result == 0, "AfxWinMain returns 0");
    Check(theApp.initCalls == 1 && theApp.exitCalls == 1, "InitInstance, then ExitInstance, once");
    Check(theApp.arguments == QStringList{program}, "Qt sees no argument but the program");
    Check(theApp.style.compare("windows", Qt::CaseInsensitive) == 0, "the classic style");
    Check(theApp.appName == "morvane-probe", "the name is the file name less its extension");
    Check(theApp.m_appName == "morvane-probe", "m_appName likewise");

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
