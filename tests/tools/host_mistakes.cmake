# The host's answers to a wrong command line, each against its reviewed file
# in tests/tools/expected/: the message names the word that is wrong and why,
# on the standard error, with a non-zero exit and nothing on the standard
# output; and the standard forms every command takes (--help, --name=value,
# -o, "-" for the standard output).

# The description's range and option checks: nothing is printed.
qv_host_test(NAME mistake_print_unknown_feature ARGS print --set Duplx=On)
qv_host_test(NAME mistake_print_unknown_paper ARGS print --paper a4)
qv_host_test(NAME mistake_print_unknown_option_short ARGS print -o Duplex=Sideways)
qv_host_test(NAME mistake_print_copies_zero ARGS print --copies 0)
qv_host_test(NAME mistake_print_copies_5000 ARGS print --copies 5000)
qv_host_test(NAME mistake_print_set_copies_zero ARGS print --set Copies=0)
qv_host_test(NAME mistake_print_set_copies_99999 ARGS print --set Copies=99999)
qv_host_test(NAME mistake_print_unknown_word ARGS print --bogus)
qv_host_test(NAME mistake_print_near_miss ARGS print --outptu job.pxl)
qv_host_test(NAME mistake_print_missing_value ARGS print --pages)
qv_host_test(NAME mistake_print_page_kind ARGS print --pages grid,txt)
qv_host_test(NAME mistake_show_description_near_miss ARGS show-description --opton ColorMode=Mono)
qv_host_test(NAME mistake_show_description_unknown_word ARGS show-description --bogus)
qv_host_test(NAME mistake_show_description_unknown_option ARGS show-description --set ColorMode=Sepia)
# ui job counts its empty pages with --page-count; --pages is print's list
# of page kinds only.
qv_host_test(NAME mistake_ui_job_pages ARGS ui job --pages 2)
qv_host_test(NAME mistake_ui_job_page_count ARGS ui job --page-count x)
qv_host_test(NAME mistake_ui_job_unknown_feature ARGS ui job --set Duplx=On)
qv_host_test(NAME mistake_ui_sheet_unknown_word ARGS ui sheet --bogus)
# The sheet takes a setting only when print would: an unknown feature, a
# number out of its range (the sheet's range message) stop it before it opens
# and stores anything.
qv_host_test(NAME mistake_ui_sheet_unknown_feature ARGS ui sheet --set Duplex=DuplexLongEdge --set Staple=Corner)
qv_host_test(NAME mistake_ui_sheet_copies_zero ARGS ui sheet --set Copies=0)
# The device sheet checks its settings as the document sheet does: an option
# its feature does not have stops it before it opens.
qv_host_test(NAME mistake_ui_device_sheet_unknown_option ARGS ui sheet --device --set FinisherType=Finisher)
# A dialog that refuses its OK shows why: the Accounting dialog wants a job
# owner name once accounting is on, and keeps nothing without one.
qv_host_test(NAME mistake_ui_accounting_without_owner
    SCRIPT "qvhost ui sheet --device --press BTN_T001_Accounting --set AccountingSystem=Standard | sed -n -e '/press OK/,/closed:/p' -e '/^Settings changed:/,$p'")
# The sheet refused keeps nothing of the valid setting given with the wrong
# one: the next job is still simplex.
qv_host_test(NAME mistake_ui_sheet_stores_nothing
    SCRIPT "qvhost ui sheet --set Duplex=DuplexLongEdge --set Staple=Corner || echo \"exit $?\" && qvhost print --pages text --list | grep 'SET DUPLEX'")
qv_host_test(NAME mistake_ui_unknown_part ARGS ui shet)
qv_host_test(NAME mistake_unknown_command ARGS prnt)
qv_host_test(NAME mistake_no_command SCRIPT "qvhost")
qv_host_test(NAME mistake_flag_with_value ARGS print --list=yes)
qv_host_test(NAME mistake_ambiguous_prefix ARGS print --pa A4)
# A printer command refuses a port that is none, a stream transport and a
# bad time-out before it sends anything.
qv_host_test(NAME mistake_status_port ARGS status 127.0.0.1:0)
qv_host_test(NAME mistake_discover_transport ARGS discover tcp:127.0.0.1:161)
qv_host_test(NAME mistake_status_timeout ARGS status --timeout 5ms)
qv_host_test(NAME mistake_status_version ARGS jobs -v 4)
qv_host_test(NAME mistake_status_v3_option ARGS status -u admin)

# Help on standard output with exit 0, for every command and part.
qv_host_test(NAME help_print ARGS print --help)
qv_host_test(NAME help_status ARGS status --help)
qv_host_test(NAME help_ui ARGS help ui)
qv_host_test(NAME help_ui_job ARGS help ui job)
qv_host_test(NAME help_ui_sheet ARGS ui sheet -h)
qv_host_test(NAME version ARGS --version REPLACE "commit [0-9a-f]+(-dirty)?" "commit <commit>"
    "(  [A-Za-z0-9-]+ +)[0-9][0-9.]*" "\\1<version>")

# The standard forms of correct use give the same output as the long ones.
qv_host_test(NAME show_description_short_set ARGS show-description -o ColorMode=Mono
    EXPECT ${QV_HOST_TEST_EXPECTED_DIR}/show_description_layout.txt)
qv_host_test(NAME show_description_equals ARGS show-description --set=ColorMode=Mono
    EXPECT ${QV_HOST_TEST_EXPECTED_DIR}/show_description_layout.txt)
# The job's size depends on the time comments it carries, which vary.
qv_host_test(NAME print_copies_equals ARGS print --copies=3 --pages=text --output=@DRIVE@/job.pxl
    REPLACE "job.pxl: [0-9]+ bytes" "job.pxl: <n> bytes")
# "-" is the standard output: the job (or page) alone there, the report on
# the standard error.
# The job's size depends on the time comments it carries, which vary.
qv_host_test(NAME print_output_stdout
    SCRIPT "qvhost print --pages text --output - > job.pxl && pclxl_check job.pxl --pages 1 --media a4 --orientation ePortraitOrientation"
    REPLACE "-: [0-9]+ bytes" "-: <n> bytes")
qv_host_test(NAME ui_coversheet_stdout
    SCRIPT "qvhost ui coversheet --out - > cover.ps && head -c 11 cover.ps && echo")
# Without a terminal, discover writes no progress frames (an address where
# nothing answers finds no printer); a status that gets no answer is reported
# in words on the standard error.
qv_host_test(NAME discover_no_answer ARGS discover 127.0.0.9 --timeout 0.2 --retries 0 FORBID "searching|\r")
qv_host_test(NAME status_no_answer ARGS status 127.0.0.9 -t 0.2 -r 0)
