"""Installs the Quarvel kernel for Jupyter without the Debian package:

    python3 jupyter/install.py [--user | --sys-prefix | --prefix DIR] [--quarvel PATH]

Run it from the source tree with the Python that runs Jupyter (it must
import ipykernel). --user (the default) installs for you alone, in
~/.local/share/jupyter/kernels/quarvel; --sys-prefix in the Python
environment's share/jupyter; --prefix DIR in DIR/share/jupyter. --quarvel
names the interpreter the kernel runs (by default `quarvel` on PATH when
the kernel starts), for one built in the source tree: --quarvel build/quarvel.
The builtins' manual texts are made from docs/manual.md.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def main():
    parser = argparse.ArgumentParser(description="Installs the Quarvel kernel for Jupyter.")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--user", action="store_true", help="for you alone (the default)")
    where.add_argument("--sys-prefix", action="store_true",
                       help="in this Python environment (sys.prefix)")
    where.add_argument("--prefix", help="below DIR/share/jupyter")
    parser.add_argument("--quarvel", help="the interpreter the kernel runs")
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
    with tempfile.TemporaryDirectory() as tmp:
        spec = os.path.join(tmp, "quarvel")
        os.mkdir(spec)
        for name in ("quarvel_kernel.py", "qvsession.py"):
            shutil.copy(os.path.join(HERE, name), spec)
        subprocess.check_call([sys.executable, os.path.join(HERE, "builtin_docs.py"),
                               os.path.join(SOURCE, "docs", "manual.md"),
                               os.path.join(SOURCE, "builtins", "prbltin.cpp"),
                               os.path.join(spec, "builtins.json")])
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
