// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/PostgresServer.h"

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<PostgresServer> g_server;

// The folder of the newest installed server's programs, or empty.
std::string ServerBinaries()
{
    glob_t found{};
    std::string folder;
    if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
        folder = found.gl_pathv[found.gl_pathc - 1];
    globfree(&found);
    return folder.empty() ? folder : folder.substr(0, folder.size() - 6);  // ends with "/"
}

// A command run as the server's owner.
std::string AsOwner(const std::string& command)
{
    return geteuid() == 0 ? "runuser -u nobody -- " + command : command;
}

}  // namespace

PostgresServer* PostgresServer::Get(std::string& why, bool& missing)
{
    missing = false;
    if (g_server) return g_server.get();
    const std::string bin = ServerBinaries();
    if (bin.empty() || !Installed("psql")) {
        missing = true;
        why = "PostgreSQL's initdb, pg_ctl or psql is missing: run scripts/install-deps.sh test";
        return nullptr;
    }
    char folder[] = "/tmp/kestova-pg-XXXXXX";
    if (!mkdtemp(folder)) {
        why = "no temporary folder for the server";
        return nullptr;
    }
    auto server = std::make_unique<PostgresServer>();
    server->m_folder = folder;
    if (geteuid() == 0 && chown(folder, 65534, 65534) != 0) {
        why = "cannot hand the server's folder to nobody";
        return nullptr;
    }
    // The watchdog: its own session (a timeout's kill of the test's process group misses it),
    // waiting for the end of the pipe that only this process holds.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    const std::string stop =
        AsOwner(bin + "pg_ctl -D " + server->m_folder + "/data -m immediate stop");
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        dup2(fds[0], 0);
        const std::string script =
            "cat >/dev/null; " + stop + " >/dev/null 2>&1; rm -rf " + server->m_folder;
        execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    server->m_watchdog = fds[1];
    server->m_watchdogPid = pid;
    const std::string data = server->m_folder + "/data";
    const std::string initdb =
        AsOwner(bin + "initdb -D " + data + " -A trust -U postgres --no-sync -E UTF8 --locale=C");
    const std::string start = AsOwner(bin + "pg_ctl -D " + data + " -w -t 60 -l " +
                                      server->m_folder + "/server.log -o \"-k " + server->m_folder +
                                      " -c listen_addresses= -F -c max_connections=300\" start");
    g_server = std::move(server);
    if (Shell(initdb + " >" + g_server->m_folder + "/initdb.log 2>&1").status != 0 ||
        Shell(start + " >/dev/null 2>&1").status != 0) {
        why = "the private PostgreSQL server did not start (see " + g_server->m_folder + ")";
        Stop();
        return nullptr;
    }
    return g_server.get();
}

void PostgresServer::Stop()
{
    if (!g_server) return;
    // Closing the pipe lets the watchdog stop the server and remove the folder; waiting for it
    // means nothing is left when the suite ends.
    close(g_server->m_watchdog);
    int status = 0;
    waitpid(g_server->m_watchdogPid, &status, 0);
    g_server.reset();
}

std::string PostgresServer::Uri(const std::string& database, const std::string& user) const
{
    return "postgresql:///" + database + "?host=" + m_folder + "&user=" + user;
}

std::string PostgresServer::DatabaseOf(const std::string& uri)
{
    const size_t start = uri.find(":///") + 4;
    return uri.substr(start, uri.find('?') - start);
}

std::string PostgresServer::NewDatabase(const std::string& user)
{
    const std::string name = "history" + std::to_string(++m_databases);
    Psql(Uri("postgres"), "CREATE DATABASE " + name);
    return Uri(name, user);
}

ShellRun PostgresServer::Psql(const std::string& uri, const std::string& sql) const
{
    // Always as the superuser, whichever role the URI names.
    std::string superuser = uri;
    if (const size_t at = superuser.find("&user="); at != std::string::npos) superuser.resize(at);
    superuser += "&user=postgres";
    return Shell("psql -X -q -A -t -v ON_ERROR_STOP=1 " + Quote(superuser) + " -c " + Quote(sql));
}
