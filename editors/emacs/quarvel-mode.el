;;; quarvel-mode.el --- Major mode for Quarvel programs  -*- lexical-binding: t -*-

;; Copyright (C) 2026 The Quarvel developers

;; Author: The Quarvel developers <maintainers@quarvel.invalid>
;; Maintainer: The Quarvel developers <maintainers@quarvel.invalid>
;; URL: https://quarvel.invalid/quarvel
;; Version: 2.0
;; Package-Requires: ((emacs "25.1"))
;; Keywords: languages
;; SPDX-License-Identifier: MIT

;;; Commentary:

;; Quarvel is a Prolog dialect written as parenthesised lists:
;; (parent tom bob) is a fact, ((grandparent X Z) (parent X Y) (parent Y Z))
;; a rule.  This mode highlights comments, strings, numbers, variables, the
;; builtins and the functor at the head of a list; indents nested lists;
;; and comments and uncomments regions with /* */.
;;
;; Files are recognised by the suffix .qv, and a .pl file is taken for a
;; Quarvel file when its first character other than blanks and comments is
;; an opening parenthesis (`quarvel-file-p', in `magic-mode-alist').
;;
;; The interpreter runs in a buffer with `quarvel-run' (inf-quarvel.el),
;; and its language server under Eglot (M-x eglot).

;;; Code:

(defgroup quarvel nil
  "Editing and running Quarvel programs."
  :group 'languages
  :prefix "quarvel-")

(defface quarvel-number-face '((t :inherit font-lock-constant-face))
  "Face of integers and reals.")
(defface quarvel-bar-face '((t :inherit font-lock-keyword-face))
  "Face of the vertical bar that puts a tail in a list.")

(defconst quarvel-builtins
  '("tell" "telling" "seeing" "told" "display" "writes" "nl" "put" "fail"
    "abort" "quit" "repeat" "gennum" "cut" "consult" "see" "seen"
    "listing" "trace" "notrace" "suspend_trace" "resume_trace"
    "reverse_trace_mode" "no_reverse_trace_mode" "logging" "nologging"
    "integer" "atom" "interned" "var" "nonvar" "atomic" "real" "string"
    "builtin" "string_from" "string_length" "string_nth" "string_concat"
    "string_suffix" "rplus" "rless" "iplus" "iminus" "imult" "iless" "ileq"
    "imodify" "body_clause" "first_clause" "next_clause" "var_offset"
    "var_name" "first_predicate" "next_predicate" "asserta" "assertz"
    "temp_asserta" "temp_assertz" "remove_clause" "clean_temp" "read"
    "read_word" "get" "clock" "n_unifications" "space_left" "rand" "newint")
  "The names of the 69 builtin predicates.")

(defvar quarvel-mode-syntax-table
  (let ((table (make-syntax-table)))
    ;; A name holds every character but a blank, a parenthesis, a double
    ;; quote and a vertical bar: punctuation is part of names (x=y, n-1).
    (dotimes (c 128)
      (modify-syntax-entry c (if (or (<= ?a c ?z) (<= ?A c ?Z) (<= ?0 c ?9))
                                 "w" "_")
                           table))
    (dolist (c '(?\s ?\t ?\n ?\r ?\f ?\v))
      (modify-syntax-entry c " " table))
    (modify-syntax-entry ?\( "()" table)
    (modify-syntax-entry ?\) ")(" table)
    (modify-syntax-entry ?| "." table)
    ;; Strings and comments are found by `quarvel-syntax-propertize', which
    ;; follows the reader: a comment is removed inside a string too.
    (modify-syntax-entry ?\" "." table)
    table)
  "Syntax table of `quarvel-mode'.")

(defun quarvel--fence (pos syntax)
  "Give the character at POS the syntax class SYNTAX (a string)."
  (put-text-property pos (1+ pos) 'syntax-table (string-to-syntax syntax)))

(defun quarvel-syntax-propertize (start end)
  "Mark the strings and comments between START and END.
A comment runs from /* to */ and does not nest; a string runs from a
double quote to the next one that is not doubled.  A comment inside a
string is a comment, as the reader removes it there too: the string is
closed at its slash and opened again at the slash that ends it."
  (let* ((ppss (syntax-ppss start))
         (state (cond ((nth 3 ppss) 'string)
                      ((nth 4 ppss)
                       (if (eq (char-after (nth 8 ppss)) ?*)
                           'string-comment
                         'comment))
                      (t 'code))))
    (goto-char start)
    ;; A delimiter of two characters may straddle END, and a doubled quote
    ;; is told from a closing one by the character after it.
    (while (and (< (point) end)
                (pcase state
                  ('code (re-search-forward "\"\\|/\\*" (min (1+ end) (point-max))
                                            'move))
                  ('string (re-search-forward "\"\"\\|\"\\|/\\*" nil 'move))
                  (_ (re-search-forward "\\*/" (min (1+ end) (point-max)) 'move))))
      (let ((b (match-beginning 0)))
        (pcase state
          ('code
           (if (eq (char-after b) ?\")
               (progn (quarvel--fence b "|") (setq state 'string))
             (quarvel--fence b "!")
             (setq state 'comment)))
          ('comment
           (quarvel--fence (1+ b) "!")
           (setq state 'code))
          ('string
           (cond ((equal (match-string 0) "\"\"")) ; one quote in the string
                 ((eq (char-after b) ?\")
                  (quarvel--fence b "|")
                  (setq state 'code))
                 (t
                  (quarvel--fence b "|")
                  (quarvel--fence (1+ b) "!")
                  (setq state 'string-comment))))
          (_
           (quarvel--fence b "!")
           (quarvel--fence (1+ b) "|")
           (setq state 'string)))))))

(defun quarvel--match-string-comment-slash (limit)
  "Find the next slash before LIMIT that closes or reopens a string."
  (let ((fence (string-to-syntax "|")) found)
    (while (and (not found) (search-forward "/" limit t))
      (setq found (equal (get-text-property (1- (point)) 'syntax-table) fence)))
    found))

(defvar quarvel-font-lock-keywords
  `(;; A number with two points or more is no number.
    ("\\_<[-+]?[0-9]*\\.[0-9]*\\.[0-9.]*" . font-lock-warning-face)
    ("\\_<\\(?:[-+]?[0-9]+\\.[0-9]*\\|[-+]\\.[0-9]*\\|[-+]?[0-9]+\\)"
     . 'quarvel-number-face)
    (,(concat "\\_<" (regexp-opt quarvel-builtins t) "\\_>")
     1 font-lock-builtin-face)
    ;; The functor: a name at the head of a list.
    ("(\\s-*\\([a-z]\\(?:\\sw\\|\\s_\\)*\\)" 1 font-lock-function-name-face)
    ("\\_<[A-Z_]\\(?:\\sw\\|\\s_\\)*" . font-lock-variable-name-face)
    ("|" . 'quarvel-bar-face)
    ;; The slashes of a comment inside a string, which close the string
    ;; before the comment and open it again after it.
    (quarvel--match-string-comment-slash
     (0 font-lock-comment-delimiter-face t))
    ;; Punctuation where a term must start is a parse error.
    ("\\_<[^[:alnum:]_+-]" . font-lock-warning-face))
  "Highlighting in `quarvel-mode'.")

(defun quarvel-indent-line ()
  "Indent the current line as a line in nested lists.
A line in an open list lines up under the list's second element; when
nothing follows the first element on the list's line, it goes two
columns in from the parenthesis after a name and under a list."
  (interactive)
  (let ((column (save-excursion
                  (beginning-of-line)
                  (quarvel--indentation (syntax-ppss))))
        (offset (- (current-column) (current-indentation))))
    (when column
      (indent-line-to column)
      (when (> offset 0) (forward-char offset)))))

(defun quarvel--indentation (ppss)
  "The column for the line at point, whose start has the state PPSS.
Nil inside a string or a comment, where the line is left as it is."
  (cond
   ((or (nth 3 ppss) (nth 4 ppss)) nil)
   ((null (nth 1 ppss)) 0)
   (t
    (save-excursion
      (let* ((open (nth 1 ppss))
             (open-column (progn (goto-char open) (current-column)))
             (open-line (line-number-at-pos open)))
        (goto-char (1+ open))
        (forward-comment (point-max))
        (if (or (eobp) (> (line-number-at-pos) open-line))
            (1+ open-column)            ; nothing after the parenthesis
          (let ((first-column (current-column))
                (first-is-name (looking-at "[a-z]")))
            (condition-case nil (forward-sexp) (scan-error nil))
            (skip-chars-forward " \t")
            (cond ((not (or (eolp) (looking-at "/\\*")))
                   (current-column))    ; the second element
                  (first-is-name (+ open-column 2))
                  (t first-column)))))))))

;;;###autoload
(defun quarvel-file-p ()
  "Whether the buffer is a Quarvel program kept in a .pl file.
It is when its first character other than blanks and /* */ comments is
an opening parenthesis; Perl scripts and standard Prolog files do not
start with a list."
  (and buffer-file-name
       (string-match-p "\\.pl\\'" buffer-file-name)
       (save-excursion
         (goto-char (point-min))
         (while (progn (skip-chars-forward " \t\n\r\f")
                       (and (looking-at "/\\*")
                            (search-forward "*/" nil t))))
         (eq (char-after) ?\())))

(defvar quarvel-mode-map
  (let ((map (make-sparse-keymap)))
    (define-key map (kbd "C-c C-z") #'quarvel-run)
    (define-key map (kbd "C-c C-r") #'quarvel-send-region)
    (define-key map (kbd "C-c C-l") #'quarvel-send-file)
    (define-key map (kbd "C-c C-q") #'quarvel-send-query)
    map)
  "Keys of `quarvel-mode'.")

(defvar eglot-server-programs)  ; Eglot's servers, when Eglot is loaded

(autoload 'quarvel-run "inf-quarvel" nil t)
(autoload 'quarvel-send-region "inf-quarvel" nil t)
(autoload 'quarvel-send-file "inf-quarvel" nil t)
(autoload 'quarvel-send-query "inf-quarvel" nil t)

;;;###autoload
(define-derived-mode quarvel-mode prog-mode "Quarvel"
  "Major mode for editing Quarvel programs.

\\{quarvel-mode-map}"
  :syntax-table quarvel-mode-syntax-table
  (setq-local syntax-propertize-function #'quarvel-syntax-propertize)
  (setq-local font-lock-defaults '(quarvel-font-lock-keywords))
  (setq-local indent-line-function #'quarvel-indent-line)
  (setq-local comment-start "/* ")
  (setq-local comment-end " */")
  (setq-local comment-start-skip "/\\*+[ \t]*")
  (setq-local comment-end-skip "[ \t]*\\*+/")
  (setq-local comment-use-syntax t)
  (setq-local parse-sexp-ignore-comments t)
  (setq-local indent-tabs-mode nil)
  ;; Eglot looks its server up in the buffer it starts from, so the
  ;; buffer's own list finds the language server whether Eglot was loaded
  ;; before the buffer was made or is loaded afterwards.
  (setq-local eglot-server-programs
              (cons '(quarvel-mode . quarvel-lsp-contact)
                    (bound-and-true-p eglot-server-programs))))

;; The language server: `quarvel --lsp' checks the program as it is
;; edited.  Eglot (M-x eglot in a Quarvel buffer) finds it here: its
;; diagnostics show through Flymake, the manual's text for a builtin
;; through ElDoc, and definitions and references through Xref.

(defcustom quarvel-lsp-program "quarvel"
  "The interpreter whose language server (quarvel --lsp) Eglot starts."
  :type 'string :group 'quarvel)

(defun quarvel-lsp-contact (&optional _interactive)
  "The command that starts the language server, for `eglot-server-programs'."
  (list quarvel-lsp-program "--lsp"))

;;;###autoload
(add-to-list 'auto-mode-alist '("\\.qv\\'" . quarvel-mode))
;;;###autoload
(add-to-list 'magic-mode-alist '(quarvel-file-p . quarvel-mode))

(provide 'quarvel-mode)

;;; quarvel-mode.el ends here
