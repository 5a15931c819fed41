/*
 * Starts shells and other child programs for the emulated PC, and has the process ignore Ctrl-C
 * while its hook is in place. Commands and shells go to the front end's run_child with an
 * interpreter picked from the environment; run_child_on_console forks by itself and copies the
 * child's output through dos_putc. The break hook is one process-wide record, shared by install,
 * remove and the exit handler.
 */
#include "pc/dos.h"
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// previous holds a saved disposition only while installed is true, so its readers check the flag
// first.
struct BreakHook {
    bool installed = false;
    struct sigaction previous {};
};
BreakHook break_hook;

void restore_break_at_exit() {
    if (break_hook.installed) sigaction(SIGINT, &break_hook.previous, nullptr);
}
} // namespace

void dos_install_break_hook(Pc&) {
    // A second install must not reach sigaction: it would save SIG_IGN as previous and lose the
    // disposition found the first time.
    if (break_hook.installed) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &break_hook.previous);
    break_hook.installed = true;
    // The hook may come and go, but the exit handler is registered once; it reads the flag, so
    // after a removal it does nothing.
    static bool registered = false;
    if (!registered) {
        std::atexit(restore_break_at_exit);
        registered = true;
    }
}

void dos_remove_break_hook(Pc&) {
    if (!break_hook.installed) return;
    sigaction(SIGINT, &break_hook.previous, nullptr);
    break_hook.installed = false;
}

namespace {
// Whether a program of that name can be started: a path names it, a bare name is looked for
// along PATH.
bool startable(const std::string& name) {
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        std::size_t end = dirs.find(':', start);
        // An empty entry means the current directory: "/bin::/opt" tries /bin/name, ./name and
        // /opt/name.
        std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
        if (access(((dir.empty() ? "." : dir) + "/" + name).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

// The interpreter to start, "" when none can be (the user is told off the screen).
std::string interpreter_for(Pc& pc) {
    std::string tried;
    for (const char* variable : {"COMSPEC", "SHELL"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        if (startable(value)) return value;
        // Rejected settings are gathered for the notice, as in "COMSPEC=/a, SHELL=/b, /bin/sh";
        // unset or empty ones are left out.
        tried += std::string(tried.empty() ? "" : ", ") + variable + "=" + value;
    }
    if (startable("/bin/sh")) return "/bin/sh";
    pc_notice(pc, "no command interpreter can be started (" +
                      (tried.empty() ? std::string("") : tried + ", ") + "/bin/sh)");
    return "";
}
} // namespace

// The same search without a notice; /bin/sh is returned unchecked, so the result is never empty.
std::string dos_command_interpreter() {
    for (const char* variable : {"COMSPEC", "SHELL"}) {
        const char* value = std::getenv(variable);
        if (value && *value && startable(value)) return value;
    }
    return "/bin/sh";
}

int dos_run_command(Pc& pc, const char* line) {
    pc_note_activity(pc);
    if (!pc.frontend) return -1;
    std::string interpreter = interpreter_for(pc);
    if (interpreter.empty()) return -1;
    return pc.frontend->run_child(pc, {interpreter, "-c", line});
}

int dos_run_shell(Pc& pc) {
    pc_note_activity(pc);
    if (!pc.frontend) return -1;
    std::string interpreter = interpreter_for(pc);
    if (interpreter.empty()) return -1;
    return pc.frontend->run_child(pc, {interpreter});
}

int run_child_on_console(Pc& pc, const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return -1;
    }
    if (pid == 0) {
        // The child: no input, output and errors into the pipe, Ctrl-C as the user had it.
        signal(SIGINT, SIG_DFL);
        int null = open("/dev/null", O_RDONLY | O_CLOEXEC); // fd 0 is its copy, kept
        if (null >= 0) dup2(null, 0);
        // Copies made by dup2 do not carry close-on-exec, so 1 and 2 outlive execvp while the
        // pipe's own pair closes.
        dup2(out[1], 1);
        dup2(out[1], 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    // While the parent held this write end, read would never report the end of the output.
    close(out[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (ssize_t i = 0; i < n; ++i) dos_putc(pc, buffer[i]);
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The child exits with 127 when execvp fails, so that status is reported as not started; death
    // by a signal also gives -1.
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
    return -1;
}
