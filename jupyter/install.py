"""Installs the Quarvel kernel for Jupyter without the Debian package:

    python3 jupyter/install.py [--user | --sys-prefix | --prefix DIR]
                               [--quarvel PATH] [--builtins FILE]

Run it from the source tree with the Python that runs Jupyter (it must
import ipykernel), after building Quarvel. --user (the default) installs for
you alone, in ~/.local/share/jupyter/kernels/quarvel; --sys-prefix in the
Python environment's share/jupyter; --prefix DIR in DIR/share/jupyter.
--quarvel names the interpreter the kernel runs (by default `quarvel` on
PATH when the kernel starts), for one built in the source tree:
--quarvel build/quarvel. The builtins' names and manual texts, for
completion and inspection, are the builtins.json the build made from
docs/manual.md: the one beside that interpreter (build/jupyter/builtins.json
for build/quarvel), else build/jupyter/builtins.json in the source tree, or
the file --builtins names.
"""

import argparse
import json
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def builtins_file(named, quarvel):
    """The builtins.json to install: the one named, else the one the build
    of the interpreter made beside it, else the source tree's build/."""
    if named:
        candidates = [os.path.abspath(named)]
    else:
        candidates = [os.path.join(SOURCE, "build", "jupyter", "builtins.json")]
        if quarvel:
            candidates.insert(0, os.path.join(os.path.dirname(quarvel), "jupyter",
                                              "builtins.json"))
    for path in candidates:
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except FileNotFoundError:
            continue
        except (OSError, ValueError) as e:
            sys.exit("install.py: %s: %s" % (path, e))
        if not (isinstance(data, dict) and isinstance(data.get("names"), list)
                and isinstance(data.get("docs"), dict)):
            sys.exit("install.py: %s is not a builtins.json (no names and docs)" % path)
        return path
    sys.exit("install.py: no builtins.json at %s: build Quarvel first (cmake -S . -B build "
             "&& cmake --build build), or name the file with --builtins"
             % " or ".join(candidates))


def main():
    parser = argparse.ArgumentParser(description="Installs the Quarvel kernel for Jupyter.")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--user", action="store_true", help="for you alone (the default)")
    where.add_argument("--sys-prefix", action="store_true",
                       help="in this Python environment (sys.prefix)")
    where.add_argument("--prefix", help="below DIR/share/jupyter")
    parser.add_argument("--quarvel", help="the interpreter the kernel runs")
    parser.add_argument("--builtins", help="the builtins.json the build made "
                        "(by default the one beside --quarvel, or in build/)")
    args = parser.parse_args()
    try:
        import ipykernel  # noqa: F401
        from jupyter_client.kernelspec import KernelSpecManager
    except ImportError as e:
        sys.exit("install.py: %s: run it with the Python that runs Jupyter, or install "
                 "ipykernel (Debian: apt-get install python3-ipykernel)" % e)
    quarvel = None
    if args.quarvel:
        quarvel = os.path.abspath(args.quarvel)
        if not os.access(quarvel, os.X_OK):
            sys.exit("install.py: %s is not a program" % quarvel)
    builtins = builtins_file(args.builtins, quarvel)
    with tempfile.TemporaryDirectory() as tmp:
        spec = os.path.join(tmp, "quarvel")
        os.mkdir(spec)
        for name in ("quarvel_kernel.py", "qvsession.py"):
            shutil.copy(os.path.join(HERE, name), spec)
        shutil.copy(builtins, os.path.join(spec, "builtins.json"))
        with open(os.path.join(spec, "kernel.json"), "w") as f:
            json.dump({"argv": [sys.executable, "quarvel_kernel.py"],
                       "display_name": "Quarvel", "language": "quarvel"}, f)
        kwargs = {"user": not (args.sys_prefix or args.prefix)}
        if args.sys_prefix:
            kwargs["prefix"] = sys.prefix
        elif args.prefix:
            kwargs["prefix"] = os.path.abspath(args.prefix)
        dest = KernelSpecManager().install_kernel_spec(spec, "quarvel", **kwargs)
    kernel = {
        "argv": [sys.executable, "-Xfrozen_modules=off", os.path.join(dest, "quarvel_kernel.py"), "-f",
                 "{connection_file}"],
        "display_name": "Quarvel",
        "language": "quarvel",
        "interrupt_mode": "signal",
    }
    if quarvel:
        kernel["env"] = {"QUARVEL": quarvel}
    with open(os.path.join(dest, "kernel.json"), "w") as f:
        json.dump(kernel, f, indent=1)
        f.write("\n")
    print("installed the Quarvel kernel in %s" % dest)


if __name__ == "__main__":
    main()
