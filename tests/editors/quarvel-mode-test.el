;;; quarvel-mode-test.el --- ERT tests of editors/emacs  -*- lexical-binding: t -*-

;; Run from the repository's root (tests/editors/emacs.sh does):
;;   QUARVEL_BINARY=build/quarvel emacs -Q --batch -L editors/emacs \
;;     -l tests/editors/quarvel-mode-test.el -f ert-run-tests-batch-and-exit

(require 'ert)
(require 'quarvel-mode)
(require 'inf-quarvel)

(defconst quarvel-test-root
  (expand-file-name "../.." (file-name-directory
                             (or load-file-name buffer-file-name))))

(defun quarvel-test-file (name)
  (expand-file-name name quarvel-test-root))

(defconst quarvel-test-faces
  '(("comment" font-lock-comment-face font-lock-comment-delimiter-face)
    ("string" font-lock-string-face) ("escape" font-lock-string-face)
    ("integer" quarvel-number-face) ("real" quarvel-number-face)
    ("variable" font-lock-variable-name-face)
    ("builtin" font-lock-builtin-face)
    ("functor" font-lock-function-name-face)
    ("bar" quarvel-bar-face) ("error" font-lock-warning-face)
    ("none" nil))
  "The faces each class of tests/editors/expected.txt may have.")

(defun quarvel-test-face-at (pos)
  (let ((face (get-text-property pos 'face)))
    (if (listp face) (car face) face)))

(ert-deftest quarvel-faces-of-the-sample ()
  "Every character of each token of expected.txt has its class's face."
  (let (faults)
    (with-temp-buffer
      (insert-file-contents (quarvel-test-file "tests/editors/sample.qv"))
      (quarvel-mode)
      (font-lock-ensure)
      (dolist (row (with-temp-buffer
                     (insert-file-contents
                      (quarvel-test-file "tests/editors/expected.txt"))
                     (split-string (buffer-string) "\n" t)))
        (unless (string-prefix-p "#" row)
          (let* ((fields (split-string row " "))
                 (line (string-to-number (nth 0 fields)))
                 (nth (string-to-number (nth 1 fields)))
                 (class (nth 2 fields))
                 (token (mapconcat #'identity (nthcdr 3 fields) " "))
                 (faces (cdr (assoc class quarvel-test-faces)))
                 start)
            (goto-char (point-min))
            (forward-line (1- line))
            (dotimes (_ nth)
              (setq start (search-forward token (line-end-position) t)))
            (if (not start)
                (push (format "%s: not in line %d" row line) faults)
              (let ((pos (- start (length token))))
                (while (< pos start)
                  (let ((face (quarvel-test-face-at pos)))
                    (unless (memq face faces)
                      (push (format "%s: face %s at column %d" row face
                                    (save-excursion (goto-char pos)
                                                    (current-column)))
                            faults)
                      (setq pos start)))
                  (setq pos (1+ pos)))))))))
    (should (equal (reverse faults) nil))))

(ert-deftest quarvel-no-errors-in-sound-programs ()
  "No character of the examples and the benchmarks has the warning face."
  (let (faults)
    (dolist (file (append (file-expand-wildcards
                           (quarvel-test-file "examples/*.pl"))
                          (file-expand-wildcards
                           (quarvel-test-file "bench/*/*.pl"))))
      (with-temp-buffer
        (insert-file-contents file)
        (quarvel-mode)
        (font-lock-ensure)
        (goto-char (point-min))
        (let ((pos (text-property-any (point-min) (point-max)
                                      'face 'font-lock-warning-face)))
          (when pos
            (goto-char pos)
            (push (format "%s:%d: %s" file (line-number-at-pos)
                          (buffer-substring (line-beginning-position)
                                            (line-end-position)))
                  faults)))))
    (should (equal faults nil))))

(ert-deftest quarvel-strings-and-comments-follow-the-reader ()
  "Doubled quotes stay in a string; a comment inside a string is a comment."
  (with-temp-buffer
    (quarvel-mode)
    (insert "(p \"a\"\"b\" \"x/*y\"z*/w\" c)")
    (font-lock-ensure)
    (goto-char (point-min))
    (dolist (case '(("a" . font-lock-string-face)
                    ("\"b" . font-lock-string-face)
                    ("y\"z" . font-lock-comment-face)
                    ("w" . font-lock-string-face)
                    (" c" . nil)))
      (search-forward (car case))
      (should (equal (cons (car case) (quarvel-test-face-at (1- (point))))
                     case)))
    ;; After the list, nothing is left open.
    (should-not (nth 3 (syntax-ppss (point-max))))
    (should-not (nth 4 (syntax-ppss (point-max))))
    (should (= (car (syntax-ppss (point-max))) 0))))

(defun quarvel-test-states (step)
  "The string and comment state at every position of sample.qv, marked
STEP characters at a time."
  (with-temp-buffer
    (insert-file-contents (quarvel-test-file "tests/editors/sample.qv"))
    (insert "(p \"a/*/ b*/c\"\"d\" /**/e/***/f)\n(q \"x/* two\nlines */y\" z)\n")
    (quarvel-mode)
    (let ((syntax-propertize-chunk-size 1))
      (let ((pos (point-min)))
        (while (< pos (point-max))
          (syntax-propertize pos)
          (setq pos (+ pos step))))
      (syntax-propertize (point-max)))
    (let (states)
      (dotimes (i (1- (point-max)))
        (let ((ppss (syntax-ppss (1+ i))))
          (push (list (1+ i) (and (nth 3 ppss) t) (and (nth 4 ppss) t)) states)))
      (nreverse states))))

(ert-deftest quarvel-strings-and-comments-in-pieces ()
  "Marking the buffer a piece at a time (Emacs takes whole lines) finds
what marking it at once does, where a comment in a string spans lines too."
  (let ((whole (quarvel-test-states 100000)))
    (dolist (step '(1 2 3 7))
      (should (equal (quarvel-test-states step) whole)))))

(ert-deftest quarvel-indentation-of-nested-lists ()
  (dolist (case '(("((animal A) (mammal)\n(carnivore))" . 12)
                  ("((identify)\n(writes \"x\"))" . 1)
                  ("(f\nX)" . 2)
                  ("(f (g a\nb))" . 6)
                  ("(\nf)" . 1)
                  ("(p \"a\n   b\")" . 3)))
    (with-temp-buffer
      (quarvel-mode)
      (insert (car case))
      (goto-char (point-min))
      (forward-line 1)
      (indent-according-to-mode)
      (should (equal (cons (car case) (current-indentation)) case))))
  ;; A whole clause, indented from flush left.
  (with-temp-buffer
    (quarvel-mode)
    (insert "((shout_from I L S) (string_nth I S C)\n(upper C U)\n(put U\n(f\nX)))\n")
    (indent-region (point-min) (point-max))
    (should (equal (buffer-string)
                   (concat "((shout_from I L S) (string_nth I S C)\n"
                           "                    (upper C U)\n"
                           "                    (put U\n"
                           "                         (f\n"
                           "                           X)))\n")))))

(ert-deftest quarvel-comment-commands ()
  (with-temp-buffer
    (quarvel-mode)
    (insert "(parent tom bob)\n(parent bob ann)\n")
    (comment-region (point-min) (point-max))
    (should (equal (buffer-string)
                   "/* (parent tom bob) */\n/* (parent bob ann) */\n"))
    (font-lock-ensure)
    (goto-char (point-min))
    (search-forward "tom")
    (should (eq (quarvel-test-face-at (1- (point))) 'font-lock-comment-face))
    (uncomment-region (point-min) (point-max))
    (should (equal (buffer-string) "(parent tom bob)\n(parent bob ann)\n"))
    ;; M-; on a line without a region puts an empty comment after the code.
    (goto-char (point-min))
    (comment-dwim nil)
    (should (string-match-p "\\`(parent tom bob) +/\\*  \\*/\n"
                            (buffer-string)))))

(ert-deftest quarvel-file-recognition ()
  "The suffix .qv, and .pl files that start with a list after comments.
Other .pl files keep Emacs's own choice, Perl."
  (let ((folder (make-temp-file "quarvel-test" t)))
    (unwind-protect
        (dolist (case `(("a.qv" "(p a)\n" quarvel-mode)
                        ("b.pl" "/* family\n   facts */\n\n(parent tom bob)\n"
                         quarvel-mode)
                        ("c.pl" "#!/usr/bin/perl\nprint \"hi\\n\";\n" perl-mode)
                        ("d.pl" ":- module(d, []).\nparent(tom, bob).\n"
                         perl-mode)
                        ("e.pl" "/* -*- mode: quarvel -*- */\nfoo(bar).\n"
                         quarvel-mode)))
          (let ((file (expand-file-name (car case) folder)))
            (with-temp-file file (insert (nth 1 case)))
            (with-current-buffer (find-file-noselect file)
              (unwind-protect
                  (should (equal (cons (car case) major-mode)
                                 (cons (car case) (nth 2 case))))
                (kill-buffer)))))
      (delete-directory folder t)))
  (with-current-buffer (find-file-noselect
                        (quarvel-test-file "examples/family.pl"))
    (unwind-protect (should (eq major-mode 'quarvel-mode))
      (kill-buffer))))

(defun quarvel-test-wait-for (regexp)
  (or (quarvel-test-wait-for-1 regexp)
      (progn (message "Not found: %S in\n%s" regexp
                      (with-current-buffer quarvel-buffer-name (buffer-string)))
             nil)))

(defun quarvel-test-wait-for-1 (regexp)
  "Wait until the interpreter's buffer shows REGEXP after point-min."
  (with-current-buffer quarvel-buffer-name
    (let ((deadline (+ (float-time) 10)))
      (while (and (not (save-excursion (goto-char (point-min))
                                       (re-search-forward regexp nil t)))
                  (< (float-time) deadline))
        (accept-process-output (get-buffer-process (current-buffer)) 0.1))
      (save-excursion (goto-char (point-min))
                      (re-search-forward regexp nil t)))))

(ert-deftest quarvel-interpreter-in-a-buffer ()
  "Send a query, a region of clauses and a file to a running interpreter."
  (let* ((binary (getenv "QUARVEL_BINARY"))
         (folder (file-name-as-directory (make-temp-file "quarvel-run" t)))
         (default-directory folder)
         (quarvel-program (expand-file-name binary quarvel-test-root))
         (file (expand-file-name "colours.qv" folder)))
    (should binary)
    (unwind-protect
        (progn
          (quarvel-run)
          (should (quarvel-test-wait-for
                   "\\`quarvel.inf missing using default configuration
QUARVEL 2.O  
by Ostravin
Can't load quarvel.ini
\\?-\\'"))
          (quarvel-send-query "(iplus 1 2 X)")
          (should (quarvel-test-wait-for "(iplus 1 2 X)\nyes\nX = 3\n\\?-"))
          ;; A region of two clauses, loaded through a scratch file.
          (with-temp-buffer
            (quarvel-mode)
            (insert "(likes mary wine) /* a comment */\n((drinks P D) (likes P D))\n(other)")
            (goto-char (point-min))
            (quarvel-send-region (point-min) (line-end-position 2)))
          (should (quarvel-test-wait-for "(consult \".*quarvel-region.*\\.qv\")\nyes\n"))
          (quarvel-send-query "(drinks mary W)")
          (should (quarvel-test-wait-for "(drinks mary W)\nyes\nW = wine\n\\?-\\'"))
          ;; The third line was outside the region.
          (quarvel-send-query "(other)")
          (should (quarvel-test-wait-for "(other)\nNo\n\\?-\\'"))
          ;; A file, saved and consulted.
          (with-current-buffer (find-file-noselect file)
            (insert "(colour sky blue)\n")
            (quarvel-send-file (buffer-file-name))
            (should-not (buffer-modified-p))
            (kill-buffer))
          (should (quarvel-test-wait-for
                   (concat "(consult \"" (regexp-quote file) "\")\nyes\n")))
          (quarvel-send-query "(colour sky C)")
          (should (quarvel-test-wait-for "C = blue"))
          (should-error (quarvel-send-file "/tmp/a/*b.qv") :type 'user-error))
      (let ((buffer (get-buffer quarvel-buffer-name)))
        (when buffer
          (let ((region-file (buffer-local-value 'quarvel--region-file buffer)))
            (let ((kill-buffer-query-functions nil)) (kill-buffer buffer))
            (when region-file (should-not (file-exists-p region-file))))))
      (delete-directory folder t))))

;; A real Eglot session with the language server that quarvel-mode
;; registers: a diagnostic at its line through Flymake, and a hover.
(defun quarvel-test-wait (predicate)
  "Wait up to 20 seconds for PREDICATE to hold; its value."
  (let ((value nil) (tries 200))
    (while (and (not (setq value (funcall predicate))) (> tries 0))
      (accept-process-output nil 0.1)
      (setq tries (1- tries)))
    value))

(ert-deftest quarvel-eglot-session ()
  "Eglot runs `quarvel --lsp' for a Quarvel buffer: diagnostics and hover."
  (skip-unless (and (require 'eglot nil t)
                    (not (equal (getenv "QUARVEL_HAVE_LSP") "0"))))
  (let* ((binary (getenv "QUARVEL_BINARY"))
         (folder (file-name-as-directory (make-temp-file "quarvel-lsp" t)))
         (quarvel-lsp-program (expand-file-name binary quarvel-test-root))
         (file (expand-file-name "sums.pl" folder))
         (eglot-sync-connect t)
         buffer)
    (should binary)
    (with-temp-file file
      (insert "/* summ on line 4 is a slip for sum */\n"
              "((sum () 0))\n"
              "((sum (H|T) S) (sum T S1) (iplus H S1 S))\n"
              "((average L A) (summ L S) (iplus S 1 A))\n"))
    (unwind-protect
        (progn
          (setq buffer (find-file-noselect file))
          (with-current-buffer buffer
            (should (eq major-mode 'quarvel-mode))
            (apply #'eglot (eglot--guess-contact))
            (should (eglot-current-server))
            (flymake-start)
            (let ((diagnostic
                   (quarvel-test-wait
                    (lambda () (car (flymake-diagnostics))))))
              (should diagnostic)
              (should (= 4 (line-number-at-pos
                            (flymake-diagnostic-beg diagnostic))))
              (should (string-match-p "did you mean sum\\?"
                                      (flymake-diagnostic-text diagnostic))))
            (goto-char (point-min))
            (search-forward "(iplus H")
            (backward-char 5)
            (let ((hover (jsonrpc-request
                          (eglot-current-server) :textDocument/hover
                          (eglot--TextDocumentPositionParams))))
              (should (string-match-p
                       "(iplus A B Sum)"
                       (plist-get (plist-get hover :contents) :value))))
            (eglot-shutdown (eglot-current-server))))
      (when (buffer-live-p buffer)
        (with-current-buffer buffer (set-buffer-modified-p nil))
        (kill-buffer buffer))
      (delete-directory folder t))))

;;; quarvel-mode-test.el ends here
