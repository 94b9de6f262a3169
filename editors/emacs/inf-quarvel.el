;;; inf-quarvel.el --- Run the Quarvel interpreter in a buffer  -*- lexical-binding: t -*-

;; Copyright (C) 2026 The Quarvel developers

;; Author: The Quarvel developers <maintainers@quarvel.invalid>
;; URL: https://quarvel.invalid/quarvel
;; Version: 2.0
;; Keywords: languages, processes
;; SPDX-License-Identifier: MIT

;; A file of the package quarvel-mode (its Package-Requires are there).

;;; Commentary:

;; M-x quarvel-run starts the interpreter in the buffer *quarvel*, in the
;; folder of the current buffer (where it looks for quarvel.inf,
;; quarvel.ini and query.ini).  Queries are typed at its ?- prompt.  From a
;; Quarvel buffer:
;;
;;   C-c C-z  show the interpreter's buffer, starting it if need be
;;   C-c C-r  load the clauses of the region
;;   C-c C-l  save the file and load it
;;   C-c C-q  ask a query (the list at point by default)
;;
;; Loading is consult: it adds the clauses to those already loaded, so
;; loading a file twice holds its clauses twice.  The interpreter reads
;; from a pipe, so the buffer shows what it writes byte for byte.

;;; Code:

(require 'comint)
(require 'quarvel-mode)

(defcustom quarvel-program "quarvel"
  "The interpreter that `quarvel-run' starts."
  :type 'string :group 'quarvel)

(defcustom quarvel-program-arguments nil
  "The files that `quarvel-run' names on the interpreter's command line."
  :type '(repeat string) :group 'quarvel)

(defconst quarvel-buffer-name "*quarvel*"
  "The buffer in which the interpreter runs.")

(defvar-local quarvel--region-file nil
  "The file that holds the region last sent from this interpreter buffer.")

(define-derived-mode quarvel-inferior-mode comint-mode "Inferior Quarvel"
  "Major mode for the Quarvel interpreter running in a buffer.
A query typed after the ?- prompt is sent with RET; `y' at More ? asks
for the next answer."
  :syntax-table quarvel-mode-syntax-table
  (setq-local comint-prompt-regexp "^\\(?:\\?-\\|More \\?\\)")
  (setq-local comint-process-echoes nil)
  (add-hook 'kill-buffer-hook #'quarvel--delete-region-file nil t))

(defun quarvel--delete-region-file ()
  "Delete the file that holds the region last sent, if there is one."
  (when (and quarvel--region-file (file-exists-p quarvel--region-file))
    (delete-file quarvel--region-file)))

;;;###autoload
(defun quarvel-run ()
  "Show the interpreter's buffer, starting the interpreter if it is not running."
  (interactive)
  (pop-to-buffer (quarvel--process-buffer)))

(defun quarvel--process-buffer ()
  "The interpreter's buffer, with the interpreter running in it."
  (let ((buffer (get-buffer-create quarvel-buffer-name))
        (directory default-directory))
    (unless (comint-check-proc buffer)
      (with-current-buffer buffer
        (setq default-directory directory)
        ;; Pipes, not a terminal: the interpreter then neither edits lines
        ;; nor echoes them, and writes every prompt at once.
        (let ((process-connection-type nil))
          (apply #'make-comint-in-buffer "quarvel" buffer quarvel-program nil
                 quarvel-program-arguments))
        (quarvel-inferior-mode)))
    buffer))

(defun quarvel--send (text)
  "Type TEXT and a line end at the interpreter's prompt."
  (let ((buffer (quarvel--process-buffer)))
    (with-current-buffer buffer
      (goto-char (process-mark (get-buffer-process buffer)))
      (insert text)
      (comint-send-input))
    (display-buffer buffer)))

(defun quarvel--string (text)
  "TEXT written as a Quarvel string: in quotes, a quote doubled.
A /* cannot stand in a string, where the reader takes it for a comment."
  (when (string-match-p "/\\*" text)
    (user-error "The name %s holds /*, which a string cannot hold" text))
  (concat "\"" (replace-regexp-in-string "\"" "\"\"" text t t) "\""))

;;;###autoload
(defun quarvel-send-query (query)
  "Ask the interpreter QUERY; interactively, the list at point by default."
  (interactive
   (let ((at-point (thing-at-point 'list t)))
     (list (read-string (if at-point (format "Query (%s): " at-point) "Query: ")
                        nil nil at-point))))
  (quarvel--send query))

;;;###autoload
(defun quarvel-send-file (file)
  "Load FILE with consult, first saving the buffer that visits it.
Interactively, the file of the current buffer."
  (interactive (list (or (buffer-file-name) (user-error "This buffer has no file"))))
  (let ((buffer (get-file-buffer file)))
    (when (and buffer (buffer-modified-p buffer))
      (with-current-buffer buffer (save-buffer))))
  (quarvel--send (format "(consult %s)" (quarvel--string (expand-file-name file)))))

;;;###autoload
(defun quarvel-send-region (start end)
  "Load the clauses between START and END with consult, through a scratch file."
  (interactive "r")
  (let ((text (buffer-substring-no-properties start end))
        (buffer (quarvel--process-buffer)))
    (with-current-buffer buffer
      (unless quarvel--region-file
        (setq quarvel--region-file (make-temp-file "quarvel-region" nil ".qv")))
      (let ((coding-system-for-write 'no-conversion))
        (write-region (concat text "\n") nil quarvel--region-file nil 'silent)))
    (quarvel--send (format "(consult %s)" (quarvel--string
                                           (buffer-local-value
                                            'quarvel--region-file buffer))))))

(provide 'inf-quarvel)

;; Local Variables:
;; package-lint-main-file: "quarvel-mode.el"
;; End:

;;; inf-quarvel.el ends here
