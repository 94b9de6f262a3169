;;; 50quarvel.el --- Quarvel's editing mode, set up at Emacs's start  -*- lexical-binding: t -*-
;; Installed in /etc/emacs/site-start.d; the modes themselves are in site-lisp.
;; This file is a configuration file, so it stays when the package is
;; removed but not purged: then the modes are gone, and it sets nothing up
;; (every file Emacs opened would otherwise fail on the missing mode).
(if (not (locate-library "quarvel-mode"))
    (message "Package quarvel removed but not purged.  Skipping setup.")
  (autoload 'quarvel-mode "quarvel-mode" "Major mode for Quarvel programs." t)
  (autoload 'quarvel-file-p "quarvel-mode")
  (autoload 'quarvel-run "inf-quarvel" "Run the Quarvel interpreter in a buffer." t)
  ;; The name of the command as for the other interpreters Emacs runs in a
  ;; buffer (run-python, run-scheme); the package's own names all begin
  ;; with quarvel-.
  (defalias 'run-quarvel #'quarvel-run)
  (add-to-list 'auto-mode-alist '("\\.qv\\'" . quarvel-mode))
  (add-to-list 'magic-mode-alist '(quarvel-file-p . quarvel-mode)))
