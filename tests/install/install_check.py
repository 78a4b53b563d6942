#!/usr/bin/python3
"""Checks the installed programs the way a user meets them.

  install_check.py tree BUILD_DIR   cmake --install into a temporary prefix: desktop entry, AppStream metadata,
                                    manual pages, icons, the user unit, and both programs started from "/"
  install_check.py deb PACKAGE      the Debian package: its control data, and the console program out of
                                    dpkg -x in a throw-away root (exit 77 when the package was not built)

Everything happens in temporary folders; nothing of this machine's autostart, systemd or /var/lib is touched.
"""
import os
import subprocess
import sys
import tempfile

DUE_DAILY = "28" + "00" * 8 + "00" + "7F" + "00" * 30  # daily at 00:00 on every weekday


class Failed(Exception):
    pass


def run(args, **kw):
    kw.setdefault("stdout", subprocess.PIPE)
    kw.setdefault("stderr", subprocess.PIPE)
    kw.setdefault("timeout", 120)
    return subprocess.run(args, text=True, **kw)


def expect(condition, message):
    if not condition:
        raise Failed(message)


def user_env(home):
    env = dict(os.environ)
    for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"):
        env[name] = os.path.join(home, name.lower())
        os.makedirs(env[name], mode=0o700, exist_ok=True)
    env["LC_ALL"] = "C.UTF-8"
    env["QT_QPA_PLATFORM"] = "offscreen"
    return env


def write_settings(folder, source, dest):
    os.makedirs(folder, exist_ok=True)
    os.makedirs(source, exist_ok=True)
    os.makedirs(dest, exist_ok=True)
    with open(os.path.join(source, "Brief.txt"), "w") as f:
        f.write("Grüße\n")
    ini = os.path.join(folder, "Backup.ini")
    lines = ["[_$$Globalsection%]", "VERSION=3.1.0.8", "[Tag]", "SRCDIRS=%s/|" % source, "DESTDIR=%s" % dest,
             "SubDirs=1", "MAXCOUNT=3", "INTERVAL=" + DUE_DAILY, "LASTBACKUP=01.01.2020 00:00:00"]
    with open(ini, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1252"))
    return ini


def check_console_program(cli, work):
    """The console program from "/" runs a due set of its own settings file once."""
    env = user_env(os.path.join(work, "home"))
    ini = write_settings(os.path.join(work, "settings"), os.path.join(work, "Quelle"), os.path.join(work, "Ziel"))
    r = run([cli, "--help"], cwd="/", env=env)
    expect(r.returncode == 0 and "watch" in r.stdout, "--help: %s%s" % (r.stdout, r.stderr))
    r = run([cli, "--ini", ini, "watch", "--passes", "2", "--interval", "0"], cwd="/", env=env)
    expect(r.returncode == 0 and r.stdout.count("Backup beendet") == 1, "watch: %s%s" % (r.stdout, r.stderr))
    expect(os.listdir(os.path.join(work, "Ziel")) == ["B0000.zip"], "watch wrote %s" % os.listdir(work + "/Ziel"))


def check_tree(build):
    with tempfile.TemporaryDirectory(prefix="quarvo-install-") as work:
        prefix = os.path.join(work, "p")
        r = run(["cmake", "--install", build, "--prefix", prefix])
        expect(r.returncode == 0, "cmake --install: %s%s" % (r.stdout, r.stderr))
        share = os.path.join(prefix, "share")
        for relative in ["bin/quarvo-backup", "bin/quarvo-backup-cli", "share/quarvo-backup/Hilfe/QuarvoBackup.html",
                         "share/icons/hicolor/scalable/apps/de.quarvo.Backup.svg",
                         "lib/systemd/user/quarvo-backup.service"] + \
                ["share/icons/hicolor/%dx%d/apps/de.quarvo.Backup.png" % (s, s) for s in (16, 32, 48, 64, 128, 256)]:
            expect(os.path.isfile(os.path.join(prefix, relative)), "missing after install: " + relative)

        desktop = os.path.join(share, "applications/de.quarvo.Backup.desktop")
        r = run(["desktop-file-validate", desktop])
        expect(r.returncode == 0 and not r.stdout.strip(), "desktop-file-validate: " + r.stdout + r.stderr)
        r = run(["appstreamcli", "validate", "--no-net", os.path.join(share, "metainfo/de.quarvo.Backup.metainfo.xml")])
        expect(r.returncode == 0, "appstreamcli: " + r.stdout + r.stderr)
        for page in ("quarvo-backup.1", "quarvo-backup-cli.1"):
            env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
            r = run(["man", "--warnings", "-l", os.path.join(share, "man/man1", page)], env=env)
            expect(r.returncode == 0 and not r.stderr.strip() and "BEZEICHNUNG" in r.stdout,
                   "man -l %s: %s" % (page, r.stderr))
        with open(os.path.join(prefix, "lib/systemd/user/quarvo-backup.service")) as f:
            expect("ExecStart=%s/bin/quarvo-backup-cli watch\n" % prefix in f.read(), "unit names another program")

        check_console_program(os.path.join(prefix, "bin/quarvo-backup-cli"), work)

        # The desktop program from "/": it finds its help (a missing one would open a message box and never end),
        # starts hidden and ends after its next scheduling pass.
        env = user_env(os.path.join(work, "gui"))
        write_settings(os.path.join(env["XDG_DATA_HOME"], "Quarvo/Quarvo Backup/3.1"), work + "/GQuelle",
                       work + "/GZiel")
        try:
            r = run([os.path.join(prefix, "bin/quarvo-backup"), "-h", "-c"], cwd="/", env=env, timeout=60)
        except subprocess.TimeoutExpired:
            raise Failed("quarvo-backup -h -c did not end: a message box is waiting (help not found?)")
        expect(r.returncode == 0, "quarvo-backup -h -c: %d %s" % (r.returncode, r.stderr))
        expect(os.listdir(work + "/GZiel") == ["B0000.zip"], "the desktop program did not run the due set")


def check_postinst(postinst, work):
    """postinst in a throw-away root (DPKG_ROOT), with the group tools replaced by recorders."""
    root, tools, calls = os.path.join(work, "proot"), os.path.join(work, "tools"), os.path.join(work, "calls")
    os.makedirs(tools)
    for name, status in (("getent", 2), ("addgroup", 0), ("groupadd", 0), ("chown", 0)):
        with open(os.path.join(tools, name), "w") as f:
            f.write('#!/bin/sh\necho "%s $*" >> "%s"\nexit %d\n' % (name, calls, status))
        os.chmod(os.path.join(tools, name), 0o755)
    env = dict(os.environ, DPKG_ROOT=root, PATH=tools + ":" + os.environ["PATH"])
    r = run([postinst, "configure"], env=env)
    expect(r.returncode == 0, "postinst: " + r.stderr)
    folder = os.path.join(root, "var/lib/Quarvo/Quarvo Backup/3.1")
    expect(os.path.isdir(folder) and (os.stat(folder).st_mode & 0o7777) == 0o2770,
           "postinst made no folder with mode 2770")
    with open(calls) as f:
        recorded = f.read().splitlines()
    expect(recorded == ["getent group quarvo-backup", "addgroup --system quarvo-backup",
                        "chown root:quarvo-backup %s" % folder], "postinst ran %s" % recorded)


def check_deb(package):
    if not os.path.isfile(package):
        print("kein Paket %s (cpack -G DEB im Build-Ordner baut es)" % package)
        sys.exit(77)
    expect(os.path.basename(package) == "quarvo-backup_3.1.0.8_amd64.deb", "package name " + package)
    r = run(["dpkg-deb", "-f", package, "Depends"])
    depends = r.stdout
    for needed in ("libqt6core6", "libqt6widgets6", "libzip4", "qt6-translations-l10n", "libqt6svg6"):
        expect(needed in depends, "Depends lacks %s: %s" % (needed, depends))
    with tempfile.TemporaryDirectory(prefix="quarvo-deb-") as work:
        control = os.path.join(work, "control")
        expect(run(["dpkg-deb", "-e", package, control]).returncode == 0, "dpkg-deb -e")
        with open(os.path.join(control, "postinst")) as f:
            postinst = f.read()
        for needed in ("quarvo-backup", "/var/lib/Quarvo/Quarvo Backup/3.1", "root:quarvo-backup", "2770"):
            expect(needed in postinst, "postinst lacks " + needed)
        for script in ("postinst", "postrm"):
            path = os.path.join(control, script)
            expect(os.access(path, os.X_OK) and run(["sh", "-n", path]).returncode == 0, script + " is no script")
        with open(os.path.join(control, "postrm")) as f:
            expect("rm " not in f.read(), "postrm removes files")
        check_postinst(os.path.join(control, "postinst"), work)

        root = os.path.join(work, "root")
        expect(run(["dpkg", "-x", package, root]).returncode == 0, "dpkg -x")
        for relative in ("usr/bin/quarvo-backup", "usr/bin/quarvo-backup-cli", "usr/lib/systemd/user/quarvo-backup.service",
                         "usr/share/applications/de.quarvo.Backup.desktop", "usr/share/man/man1/quarvo-backup.1"):
            expect(os.path.isfile(os.path.join(root, relative)), "package lacks " + relative)
        with open(os.path.join(root, "usr/lib/systemd/user/quarvo-backup.service")) as f:
            expect("ExecStart=/usr/bin/quarvo-backup-cli watch\n" in f.read(), "unit does not name /usr/bin")
        check_console_program(os.path.join(root, "usr/bin/quarvo-backup-cli"), work)


def main():
    mode, target = sys.argv[1], sys.argv[2]
    try:
        check_tree(target) if mode == "tree" else check_deb(target)
    except Failed as e:
        print("FEHLER:", e)
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
